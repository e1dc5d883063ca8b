// Start-up's search for an earlier installation against Wine's registry and
// real files: the installed state from the registered program's version, the
// earlier uninstall log and the folders taken over from it, the language of
// the earlier installation and the default folders.
#include "app/installed_product.h"
#include "earlier_installation/earlier_installation.h"

#include "install/install_session.h"
#include "product/languages.h"
#include "product/product.h"
#include "support/denied_key.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "text/version_info.h"
#include "guarded_files/folder_rights.h"
#include "winsys/known_folders.h"
#include "language/language.h"
#include "winsys/registry.h"
#include "winsys/scoped_seam.h"

#include <gtest/gtest.h>

#include <string>

using namespace kiv;

namespace {

// The product's Uninstall key for one test, removed afterwards.
class seeded_uninstall_key {
public:
    seeded_uninstall_key() : key_(create_key(registry_root::local_machine, product_uninstall_key_path())) {}
    seeded_uninstall_key(seeded_uninstall_key const&) = delete;
    seeded_uninstall_key& operator=(seeded_uninstall_key const&) = delete;
    ~seeded_uninstall_key() {
        key_ = registry_key(nullptr);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, product_uninstall_key_path().c_str());
    }
    registry_key const& key() const { return key_; }

private:
    registry_key key_;
};

// An uninstall log as an installation writes it, without records.
void write_log(std::wstring const& path, std::wstring const& install_folder,
               std::wstring const& shortcut_folder) {
    uninstall_log log;
    ASSERT_TRUE(log.write(path, install_folder, shortcut_folder));
}

void remove_file(std::wstring const& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// The folder of the running test program, where the installer looks too.
std::wstring own_folder() {
    std::wstring const self = program_path();
    return self.substr(0, self.find_last_of(L'\\'));
}

}  // namespace

// Nothing registered: the steps of start-up after the refusals.
TEST(earlier_installation, fresh_machine_takes_the_defaults) {
    install_session session;
    take_earlier_language();
    examine_installed_product(session, L"");
    ASSERT_TRUE(set_default_folders(session, {}));
    EXPECT_EQ(session.installed_state, not_installed);
    EXPECT_EQ(session.installed_version, 0u);
    EXPECT_TRUE(session.installed_version_text.empty());
    EXPECT_EQ(session.install_folder, L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8");
    std::wstring const common_programs = known_folder(FOLDERID_CommonPrograms);
    ASSERT_FALSE(common_programs.empty());
    EXPECT_EQ(session.shortcut_folder, common_programs);
    EXPECT_TRUE(session.start_menu_shortcut);
    EXPECT_TRUE(session.desktop_shortcut);
    EXPECT_FALSE(session.advanced_mode);
    EXPECT_TRUE(is_translated(language_state().language_index));
}

TEST(earlier_installation, installed_state_from_the_program_version) {
    scratch_folder folder;
    std::wstring const program = folder / L"Lumenix.exe";
    struct {
        wchar_t const* fixture;  // nullptr: nothing registered
        std::int32_t state;
        std::uint64_t version;
        bool has_text;
    } const cases[] = {
        {nullptr, not_installed, 0, false},
        {L"version_with_application_id.exe", same_installed, 0, false},  // 8.2.3.0
        {L"version_no_version.exe", same_installed, 0, false},
        {L"version_build_flags.exe", newer_installed, 0, true},  // 9.0.1.2
        {L"version_codepage_1252_only.exe", older_installed, pack_version(1, 2, 3, 4), true},
        {L"version_zero_version.exe", older_installed, 0, true},  // 0.0.0.0
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fixture ? c.fixture : L"none");
        std::wstring registered;
        if (c.fixture) {
            ASSERT_TRUE(CopyFileW(fixture_path(c.fixture).c_str(), program.c_str(), FALSE));
            registered = program;
        }
        install_session session;
        examine_installed_product(session, registered);
        EXPECT_EQ(session.installed_state, c.state);
        EXPECT_EQ(session.installed_version, c.version);
        if (c.has_text) {
            EXPECT_EQ(session.installed_version_text, version_info::from_file(program).display_label());
        } else {
            EXPECT_TRUE(session.installed_version_text.empty());
        }
        // No earlier log anywhere: an update goes into the registered
        // program's folder, nothing else is taken over.
        bool const update = c.state == same_installed || c.state == older_installed;
        EXPECT_EQ(session.install_folder, update ? folder.path() : L"");
        EXPECT_TRUE(session.shortcut_folder.empty());
        EXPECT_TRUE(session.desktop_shortcut);
    }
}

TEST(earlier_installation, an_update_takes_over_the_earlier_folders) {
    scratch_folder folder;
    std::wstring const installed = folder / L"Installed";
    std::wstring const menu = folder / L"Menu";
    std::wstring const uninstaller_folder = folder / L"Uninstaller";
    for (auto const& f : {installed, menu, uninstaller_folder})
        ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
    std::wstring const program = installed + L"\\Lumenix.exe";
    ASSERT_TRUE(CopyFileW(fixture_path(L"version_codepage_1252_only.exe").c_str(), program.c_str(), FALSE));
    write_log(uninstaller_folder + L"\\Uninstall.ulog", installed, menu);
    seeded_uninstall_key key;
    write_string(key.key(), L"UninstallString", uninstaller_folder + L"\\Uninstall.exe");

    install_session session;
    examine_installed_product(session, program);
    EXPECT_EQ(session.installed_state, older_installed);
    EXPECT_EQ(session.installed_version, pack_version(1, 2, 3, 4));
    EXPECT_EQ(session.install_folder, installed);
    EXPECT_EQ(session.shortcut_folder, menu);
    // The earlier installation made no desktop shortcut; the Start-menu
    // choice is never taken over.
    EXPECT_FALSE(session.desktop_shortcut);
    EXPECT_TRUE(session.start_menu_shortcut);
    // The taken-over folders stay; the defaults fill nothing in.
    ASSERT_TRUE(set_default_folders(session, {}));
    EXPECT_EQ(session.install_folder, installed);
    EXPECT_EQ(session.shortcut_folder, menu);
}

// The rights that the test gives the folder of the earlier log (Wine keeps
// none on files): the administrators' full control and what `users_access`
// lets the Users group do.
std::wstring rights_folder;
std::uint32_t users_access = 0;
std::optional<object_rights> log_folder_rights(std::wstring const& path) {
    if (path != rights_folder) return std::nullopt;
    return object_rights{true, true,
                         {{ace::allowed, 0, 0x001F01FF, trustee::administrators},
                          {ace::allowed, 0, users_access, trustee::other}}};
}

// A log in the recorded uninstaller's folder is trusted only while nobody but
// the administrators may write there: one that the Users group could have
// written gives neither its folders nor its records, and the update goes
// into the registered program's folder.
TEST(earlier_installation, a_log_in_a_folder_that_users_may_write_is_not_trusted) {
    struct case_row {
        char const* what;
        std::uint32_t users_access;
        bool trusted;
    };
    case_row const rows[] = {
        {"users read and execute", 0x001200A9, true},
        {"users write", 0x0012019F, false},
        {"users delete", 0x00010000, false},
        {"users change the rights", 0x00040000, false},
    };
    scratch_folder folder;
    std::wstring const installed = folder / L"Installed";
    std::wstring const elsewhere = folder / L"Elsewhere";
    std::wstring const menu = folder / L"Menu";
    std::wstring const uninstaller_folder = folder / L"Uninstaller";
    for (auto const& f : {installed, elsewhere, menu, uninstaller_folder}) ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
    std::wstring const program = installed + L"\\Lumenix.exe";
    ASSERT_TRUE(CopyFileW(fixture_path(L"version_codepage_1252_only.exe").c_str(), program.c_str(), FALSE));
    write_log(uninstaller_folder + L"\\Uninstall.ulog", elsewhere, menu);
    seeded_uninstall_key key;
    write_string(key.key(), L"UninstallString", uninstaller_folder + L"\\Uninstall.exe");
    rights_folder = uninstaller_folder;
    kiv::scoped_seam const seam(replace_rights_prober, &log_folder_rights);
    for (case_row const& row : rows) {
        users_access = row.users_access;
        install_session session;
        examine_installed_product(session, program);
        EXPECT_EQ(session.installed_state, older_installed) << row.what;
        EXPECT_EQ(session.install_folder, row.trusted ? elsewhere : installed) << row.what;
        EXPECT_EQ(session.shortcut_folder, row.trusted ? menu : std::wstring()) << row.what;
    }
}

TEST(earlier_installation, a_newer_installation_takes_nothing_over) {
    scratch_folder folder;
    std::wstring const program = folder / L"Lumenix.exe";
    ASSERT_TRUE(CopyFileW(fixture_path(L"version_build_flags.exe").c_str(), program.c_str(), FALSE));
    write_log(folder / L"Uninstall.ulog", folder.path(), folder.path());

    install_session session;
    // What an earlier reading left is reset.
    session.uninstall_log.read(folder / L"Uninstall.ulog");
    ASSERT_EQ(session.uninstall_log.install_folder(), folder.path());
    examine_installed_product(session, program);
    EXPECT_EQ(session.installed_state, newer_installed);
    EXPECT_EQ(session.installed_version, 0u);
    EXPECT_TRUE(session.install_folder.empty());
    EXPECT_TRUE(session.uninstall_log.install_folder().empty());
    EXPECT_TRUE(session.desktop_shortcut);
}

TEST(earlier_installation, earlier_log_search_order) {
    scratch_folder folder;
    std::wstring const from_key = folder / L"FromKey";
    std::wstring const registered_folder = folder / L"Registered";
    for (auto const& f : {from_key, registered_folder}) ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
    std::wstring const registered = registered_folder + L"\\Lumenix.exe";
    std::wstring const next_to_program = own_folder() + L"\\Uninstall.ulog";
    ASSERT_FALSE(exists(next_to_program)) << "a log lies next to the test program already";

    // Logs next to the registered program and to the running program; the
    // uninstaller's folder has none.
    write_log(registered_folder + L"\\Uninstall.ulog", folder.path(), folder.path());
    EXPECT_EQ(find_earlier_log(registered), registered_folder + L"\\Uninstall.ulog");
    EXPECT_EQ(find_earlier_log(L""), L"");
    write_log(next_to_program, folder.path(), folder.path());
    struct remove_on_exit {
        std::wstring path;
        ~remove_on_exit() { remove_file(path); }
    } const cleanup{next_to_program};
    EXPECT_EQ(find_earlier_log(registered), next_to_program);
    {
        seeded_uninstall_key key;
        write_string(key.key(), L"UninstallString", from_key + L"\\Uninstall.exe");
        EXPECT_EQ(find_earlier_log(registered), next_to_program);
        // Once the uninstaller's folder has one, that one comes first.
        write_log(from_key + L"\\Uninstall.ulog", folder.path(), folder.path());
        EXPECT_EQ(find_earlier_log(registered), from_key + L"\\Uninstall.ulog");
        remove_file(from_key + L"\\Uninstall.ulog");

        // The log next to the running program (a downloads folder, which
        // anyone may have written) comes first but never hides the trusted
        // one next to the registered program: the folders are that one's.
        ASSERT_TRUE(CopyFileW(fixture_path(L"version_with_application_id.exe").c_str(),
                              registered.c_str(), FALSE));
        std::wstring const planted_folder = folder / L"Planted";
        SetFileAttributesW(next_to_program.c_str(), FILE_ATTRIBUTE_NORMAL);
        write_log(next_to_program, planted_folder, planted_folder);
        install_session session;
        examine_installed_product(session, registered);
        EXPECT_EQ(session.installed_state, same_installed);
        EXPECT_EQ(session.install_folder, folder.path());
        EXPECT_EQ(session.shortcut_folder, folder.path());
        EXPECT_EQ(session.uninstall_log.install_folder(), folder.path());

        // Only the untrusted log: no folders and no records from it, only the
        // shortcut choice; the update goes into the registered program's
        // folder, never beside it.
        remove_file(registered_folder + L"\\Uninstall.ulog");
        install_session untrusted;
        examine_installed_product(untrusted, registered);
        EXPECT_EQ(untrusted.install_folder, registered_folder);
        EXPECT_TRUE(untrusted.shortcut_folder.empty());
        EXPECT_FALSE(untrusted.desktop_shortcut) << "the log made no desktop shortcut";
        EXPECT_TRUE(untrusted.uninstall_log.install_folder().empty());
        EXPECT_TRUE(untrusted.uninstall_log.old_records().empty());
    }
}

TEST(earlier_installation, language_of_the_earlier_installation) {
    struct {
        std::optional<std::uint32_t> recorded;
        int current;
        int expected;
    } const cases[] = {
        {std::nullopt, french_index, french_index},
        {2, french_index, 2},
        {5, french_index, english_index},   // Dutch: no texts
        {99, french_index, english_index},  // no such language
        {0xFFFFFFFF, 2, english_index},     // -1
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.recorded.value_or(12345));
        seeded_uninstall_key key;
        if (c.recorded) write_dword(key.key(), L"KivLanguage", *c.recorded);
        set_language(c.current);
        take_earlier_language();
        EXPECT_EQ(language_state().language_index, c.expected);
    }
}

namespace {

std::string utf16_to_utf8(std::wstring_view text) {
    int const size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string as_utf16_bytes(std::wstring_view text) {
    return std::string("\xFF\xFE", 2) +
           std::string(reinterpret_cast<char const*>(text.data()), text.size() * sizeof(wchar_t));
}

// The same UTF-16 text with each unit's bytes swapped (the mark included).
std::string big_endian(std::string bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

}  // namespace

// Whatever an earlier installation left in its log and its registry values,
// start-up ends normally and takes over only what it can read.
TEST(earlier_installation, damaged_earlier_records_never_stop_start_up) {
    scratch_folder folder;
    std::wstring const installed = folder / L"Installed";
    std::wstring const menu = folder / L"Menu";
    for (auto const& f : {installed, menu}) ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
    std::wstring const program = installed + L"\\Lumenix.exe";
    ASSERT_TRUE(CopyFileW(fixture_path(L"version_with_application_id.exe").c_str(), program.c_str(), FALSE));
    std::wstring const log_path = installed + L"\\Uninstall.ulog";

    // A sound log with one record, as text: the model of the damaged ones.
    {
        uninstall_log log;
        ASSERT_FALSE(log.add_file(installed + L"\\a.dat", 0, false));
        log.complete_last(true, L"");
        ASSERT_TRUE(log.write(log_path, installed, menu));
    }
    std::string const sound_bytes = read_bytes(log_path);
    std::wstring const sound(reinterpret_cast<wchar_t const*>(sound_bytes.data() + 2), (sound_bytes.size() - 2) / 2);
    std::size_t const record_start = sound.rfind(L"\r\n", sound.size() - 3) + 2;
    std::wstring const header = sound.substr(0, record_start);
    std::wstring const record = sound.substr(record_start);
    std::wstring many = header;
    for (int i = 0; i < 10000; ++i) {
        std::wstring numbered = record;
        numbered.insert(numbered.find(L"a.dat"), std::to_wstring(i));
        many += numbered;
    }

    struct {
        char const* name;
        std::string bytes;
        bool folders_taken;
        std::size_t records;
    } const cases[] = {
        {"empty", "", false, 0},
        {"random bytes", std::string("\x13\x87\xFF\x00\x42garbage\xC3\x28\r\n\x01", 16), false, 0},
        {"header cut before the folders", as_utf16_bytes(header.substr(0, header.find(L"// Install Path"))), false, 0},
        {"UTF-8", utf16_to_utf8(sound), true, 1},
        {"UTF-16 big-endian", big_endian(sound_bytes), true, 1},
        // Without a mark the first byte ("/") reads as UTF-8: nothing readable.
        {"UTF-16 without byte-order mark", sound_bytes.substr(2), false, 0},
        {"damaged after the first record", as_utf16_bytes(sound + L"\x0007\xFFFF" + record.substr(3)), true, 1},
        {"10,000 records", as_utf16_bytes(many), true, 10000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        remove_file(log_path);
        write_bytes(log_path, c.bytes);
        install_session session;
        examine_installed_product(session, program);
        EXPECT_EQ(session.installed_state, same_installed);
        EXPECT_EQ(session.install_folder, c.folders_taken ? installed : L"");
        EXPECT_EQ(session.shortcut_folder, c.folders_taken ? menu : L"");
        EXPECT_EQ(session.uninstall_log.old_records().size(), c.records);
        ASSERT_TRUE(set_default_folders(session, {}));
        EXPECT_FALSE(session.install_folder.empty());
    }
}

// Values of the Uninstall key with the wrong type or size: start-up reads
// what the registry rules accept and takes the rest as absent.
TEST(earlier_installation, registry_values_of_the_wrong_type_or_size) {
    struct {
        char const* name;
        DWORD type;
        std::string data;
        int expected_language;
    } const cases[] = {
        {"string", REG_SZ, std::string("2\0\0\0", 4), english_index},
        {"QWORD 2", REG_QWORD, std::string("\x02\0\0\0\0\0\0\0", 8), 2},
        {"QWORD too large", REG_QWORD, std::string("\0\0\0\0\x01\0\0\0", 8), english_index},
        {"DWORD of 2 bytes", REG_DWORD, std::string("\x02\0", 2), english_index},
        {"binary", REG_BINARY, std::string("\x02\0\0\0", 4), english_index},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        seeded_uninstall_key key;
        ASSERT_EQ(RegSetValueExW(key.key().get(), L"KivLanguage", 0, c.type,
                                 reinterpret_cast<BYTE const*>(c.data.data()), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        set_language(english_index);
        take_earlier_language();
        EXPECT_EQ(language_state().language_index, c.expected_language);
    }

    // "UninstallString" stored without its NUL still names the folder to
    // look in.
    scratch_folder folder;
    std::wstring const uninstaller = folder / L"Uninstall.exe";
    write_log(folder / L"Uninstall.ulog", folder.path(), folder.path());
    seeded_uninstall_key key;
    ASSERT_EQ(RegSetValueExW(key.key().get(), L"UninstallString", 0, REG_SZ,
                             reinterpret_cast<BYTE const*>(uninstaller.data()),
                             static_cast<DWORD>(uninstaller.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(find_earlier_log(L""), folder / L"Uninstall.ulog");
}

// An Uninstall key that opens but whose "UninstallString" cannot be read
// (the key's rights deny reading values): the command counts as absent,
// as an unreadable key does, and nothing throws out of start-up.
TEST(earlier_installation, an_unreadable_uninstall_command_counts_as_absent) {
    scratch_folder folder;
    write_log(folder / L"Uninstall.ulog", folder.path(), folder.path());
    seeded_uninstall_key key;
    write_string(key.key(), L"UninstallString", folder / L"Uninstall.exe");
    denied_key const denial(key.key().get(), KEY_QUERY_VALUE);
    {
        registry_key const probe = open_key(registry_root::local_machine, product_uninstall_key_path());
        if (!denial.applied() || !probe ||
            RegQueryValueExW(probe.get(), L"UninstallString", nullptr, nullptr, nullptr, nullptr) != ERROR_ACCESS_DENIED)
            GTEST_SKIP() << "the registry does not keep to a denial of reading values";
    }
    EXPECT_EQ(recorded_uninstall_command(), std::nullopt);
    EXPECT_NO_THROW(EXPECT_NE(find_earlier_log(L""), folder / L"Uninstall.ulog"));
    EXPECT_NO_THROW(take_earlier_language());
}
