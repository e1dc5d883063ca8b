// The whole installation procedure under Wine, on the machine's real folders
// and registry: a recording page compares every status text and log line, a
// stand-in main program records its registration run, and failed runs must
// leave the machine exactly as they found it.
#include "install/install_session.h"
#include "install/installation.h"
#include "install/uninstall_entry.h"
#include "payload/decoded_spool.h"
#include "payload/payload_format.h"
#include "payload/shell_folder.h"
#include "product/application_id.h"
#include "product/product.h"
#include "product/run_report.h"
#include "product/shared_objects.h"
#include "product/uninstall_entry_values.h"
#include "earlier_installation/earlier_installation.h"
#include "undo/key_backup.h"
#include "undo/uninstall_log.h"
#include "support/log_files.h"
#include "support/payload_maker.h"
#include "support/run_log.h"
#include "support/scratch_folder.h"
#include "support/work_parent_places.h"
#include "support/test_paths.h"
#include "text/key_tree_file.h"
#include "language/current_error_text.h"
#include "guarded_files/folder_rights.h"
#include "winsys/known_folders.h"
#include "language/language.h"
#include "winsys/registry_tree.h"
#include "winsys/scoped_seam.h"
#include "winsys/trace.h"

#include <gtest/gtest.h>

#include <functional>

#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>

using namespace kiv;
namespace fs = std::filesystem;

namespace {

// The page of the installation as the procedure drives it.
class recording_page final : public installation_page {
public:
    void set_status(std::wstring const& text) override {
        statuses.push_back(text);
        if (on_status) on_status(text);
    }
    void append_log(std::wstring const& text) override {
        if (on_log) on_log(text);
        // The "started" step logs "Preparing Installation...", waits for the
        // payload's verification letting messages through, then logs its result.
        if (text == L"Preparing Installation...") preparing_pumps = pumps;
        else if (preparing_pumps >= 0 && pumps_while_verifying < 0) pumps_while_verifying = pumps - preparing_pumps;
        log += text;
    }
    void show_progress() override { progress.push_back(-1); }
    void set_progress(int percent) override { progress.push_back(percent); }
    void pump_messages() override { ++pumps; }
    HWND window() const override { return nullptr; }

    std::function<void(std::wstring const&)> on_status;  // what another program does meanwhile
    std::function<void(std::wstring const&)> on_log;     // where the log box's text also goes
    std::vector<std::wstring> statuses;
    std::wstring log;
    std::vector<int> progress;  // -1: the bar was shown
    int pumps = 0;
    int preparing_pumps = -1;
    int pumps_while_verifying = -1;
};

std::wstring const separator = std::wstring(45, L'\u2500') + L"\r\n";
std::wstring const preparing = L"Preparing Installation...";
std::wstring copying(std::wstring const& path) { return L"Copying File \"" + path + L"\"..."; }

std::wstring program_files_root() { return known_folder(FOLDERID_ProgramFiles) + L"\\Veltrand Works"; }
std::wstring install_folder() { return program_files_root() + L"\\Lumenix 8"; }
std::wstring common_root() { return shell_folder(csidl::common_appdata, 0, false) + L"\\Veltrand Works"; }
std::wstring user_root() { return shell_folder(csidl::appdata, 0, false) + L"\\Veltrand Works"; }
std::wstring desktop() { return standard_folder(standard_folder_id::desktop); }
std::wstring start_menu() { return standard_folder(standard_folder_id::start_menu_programs); }
std::wstring samples_folder() { return desktop() + L"\\Lumenix Examples"; }
std::wstring link_name() { return product_full_name() + L".lnk"; }
std::wstring log_path() { return install_folder() + L"\\Uninstall.ulog"; }
constexpr wchar_t maker_key[] = L"Software\\Veltrand Works";
constexpr wchar_t product_path_value[] = L"Lumenix 8 Path";
constexpr wchar_t class_key[] = L"Software\\Classes\\Lumenix.Project";

// The test payload: every kind, every placeholder, ten files; the main
// program is the stand-in that records its registration run.
std::vector<test_file> payload_files() {
    return {
        {L"C:\\build\\Lumenix.de.dll", L"<InstallPath>\\Lang", 0, "de module"},
        {L"C:\\build\\Lumenix.exe", L"<InstallPath>", 1, read_bytes(fixture_path(L"registration_probe.exe"))},
        {L"C:\\build\\Uninstall.exe", L"<InstallPath>", 2, "uninstaller"},
        {L"C:\\build\\settings.xml", L"<CommonData>\\Veltrand Works\\Lumenix 8", 3, "<settings/>"},
        {L"C:\\build\\user.xml", L"<UserData>\\Veltrand Works\\Lumenix 8", 3, "<user/>"},
        {L"C:\\build\\Cube.lmx", L"<SamplePath>", 4, "sample"},
        {L"C:\\build\\noise.bin", L"<CommonData>\\Veltrand Works\\Textures\\Lumenix", 4, noise(10000)},
        {L"C:\\build\\DSETUP.dll", L"<Temporary>", 5, "engine"},
        {L"C:\\build\\Lumenix.fr.dll", L"<InstallPath>\\Lang", 0, "fr module"},
        {L"C:\\build\\readme.txt", L"<InstallPath>", 0, "read me"},
    };
}

// Where file `index` of the payload goes (the temporary one: into the
// working folder, which changes with every run).
std::wstring destination(std::size_t index) {
    std::wstring const names[] = {
        install_folder() + L"\\Lang\\Lumenix.de.dll",
        install_folder() + L"\\Lumenix.exe",
        install_folder() + L"\\Uninstall.exe",
        common_root() + L"\\Lumenix 8\\settings.xml",
        user_root() + L"\\Lumenix 8\\user.xml",
        samples_folder() + L"\\Cube.lmx",
        common_root() + L"\\Textures\\Lumenix\\noise.bin",
        L"",
        install_folder() + L"\\Lang\\Lumenix.fr.dll",
        install_folder() + L"\\readme.txt",
    };
    return names[index];
}

std::string compressed_payload(std::vector<test_file> const& files, std::vector<payload_entry> entries) {
    std::string bytes = build_payload_directory(entries);
    for (auto const& f : files) bytes += f.data;
    return bzip2_compress(bytes);
}

std::string const& good_payload() {
    static std::string const bytes = compressed_payload(payload_files(), test_entries(payload_files()));
    return bytes;
}

bool is_read_only(std::wstring const& path) {
    DWORD const attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

void make_writable(std::wstring const& path) { SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); }

void remove_tree(std::wstring const& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        for (auto const& entry : fs::recursive_directory_iterator(path, ec)) make_writable(entry.path().wstring());
    make_writable(path);
    fs::remove_all(path, ec);
}

void write_file(std::wstring const& path, std::string_view bytes) {
    fs::create_directories(fs::path(path).parent_path());
    write_bytes(path, bytes);
}

// UTF-16LE text of a file without its byte-order mark.
std::wstring utf16_text(std::string const& bytes) {
    std::wstring text;
    std::size_t start = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE' ? 2 : 0;
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

std::vector<std::wstring> lines_of(std::wstring const& text, std::wstring const& end) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(end, start)) != std::wstring::npos; start = found + end.size())
        lines.push_back(text.substr(start, found - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string narrow(std::wstring const& text) {
    std::string s;
    for (wchar_t c : text) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

std::optional<std::wstring> product_path_in(registry_root view) {
    registry_key const key = open_key(view, maker_key);
    std::wstring path;
    if (key && read_string(key, product_path_value, path)) return path;
    return std::nullopt;
}

// What is left in a folder (the parent of the working folders), with
// read-only marks.
std::vector<std::string> temp_names(std::wstring const& temp) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto const& entry : fs::directory_iterator(temp, ec))
        names.push_back(narrow(entry.path().filename().wstring()) + (is_read_only(entry.path().wstring()) ? " ro" : ""));
    return names;
}

// Everything an installation may change, described line by line: files with
// their attributes and content, folders, the product's Uninstall key with
// its whole tree, the product path record, the class key, what is in the
// parent of the working folders (`temp`).
std::vector<std::string> machine_state(std::wstring const& temp) {
    std::vector<std::string> lines;
    auto describe = [&](std::wstring const& path) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            lines.push_back(narrow(path) + " <folder>");
        } else if (fs::exists(path, ec)) {
            std::string const content = read_bytes(path);
            lines.push_back(narrow(path) + (is_read_only(path) ? " ro " : " rw ") +
                            std::to_string(crc32_of(content.data(), content.size())));
        }
    };
    for (auto const& root : {program_files_root(), common_root(), user_root(), samples_folder(), temp}) {
        if (root != temp) describe(root);
        std::error_code ec;
        for (auto const& entry : fs::recursive_directory_iterator(root, ec)) describe(entry.path().wstring());
    }
    describe(start_menu() + L"\\" + link_name());
    describe(desktop() + L"\\" + link_name());
    if (registry_key const key = open_key(registry_root::local_machine, product_uninstall_key_path())) {
        std::string const bytes = encode_key_tree(read_key_tree(key));
        lines.push_back("uninstall key " + std::to_string(crc32_of(bytes.data(), bytes.size())));
    }
    if (auto const path = product_path_in(registry_root::local_machine)) lines.push_back("path " + narrow(*path));
    if (open_key(registry_root::local_machine, class_key)) lines.push_back("class key");
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The Uninstall key of an earlier installation, with a value and a sub-key
// of someone else's.
key_tree earlier_uninstall_key() {
    key_tree tree;
    std::wstring const old_name = L"Lumenix 8.1";
    tree.values = {
        {L"DisplayName", REG_SZ, std::string(reinterpret_cast<char const*>(old_name.c_str()), (old_name.size() + 1) * 2)},
        {L"NoModify", REG_DWORD, std::string("\1\0\0\0", 4)},
        {L"Foreign", REG_BINARY, std::string("\0\1\2\3\xFF", 5)},
        {L"", REG_EXPAND_SZ, std::string("%\0X\0%\0\0\0", 8)},
    };
    key_tree deeper;
    deeper.values = {{L"Level", REG_QWORD, std::string("\1\2\3\4\5\6\7\x08", 8)}};
    key_tree extra;
    extra.values = {{L"Note", REG_MULTI_SZ, std::string("a\0\0\0b\0\0\0\0\0", 10)}};
    extra.subkeys = {{L"Deeper", deeper}, {L"Empty", {}}};
    tree.subkeys = {{L"Extra", extra}};
    return tree;
}

void seed_uninstall_key(key_tree const& tree) {
    registry_key const key = create_key(registry_root::local_machine, product_uninstall_key_path());
    replace_key_content(key, tree);
}

key_tree uninstall_key_content() {
    registry_key const key = open_key(registry_root::local_machine, product_uninstall_key_path());
    return key ? read_key_tree(key) : key_tree{};
}

// A tree as text, for the messages of failed comparisons.
std::string tree_text(key_tree const& tree, std::string const& indent = "") {
    std::string text;
    for (auto const& v : tree.values) {
        text += indent + narrow(v.name) + " " + std::to_string(v.type) + " [";
        for (unsigned char c : v.data) text += std::to_string(c) + " ";
        text += "]\n";
    }
    for (auto const& k : tree.subkeys) text += indent + narrow(k.name) + ":\n" + tree_text(k.content, indent + "  ");
    return text;
}

// The tree with the values of every key in name order, as Wine's registry
// lists them whatever order they were written in.
key_tree by_name(key_tree tree) {
    std::sort(tree.values.begin(), tree.values.end(), [](auto const& a, auto const& b) { return a.name < b.name; });
    for (auto& k : tree.subkeys) k.content = by_name(k.content);
    return tree;
}

// The content the installation writes into the Uninstall key, written out
// here rather than taken from the code under test: an English installation
// of Lumenix 8.2c (version 8.2.3.0) into the test's installation folder.
key_tree expected_uninstall_key() {
    std::wstring const uninstaller = install_folder() + L"\\Uninstall.exe";
    std::wstring const program = install_folder() + L"\\Lumenix.exe";
    key_tree tree;
    auto const text = [&](wchar_t const* name, std::wstring const& value) {
        tree.values.push_back(
            {name, REG_SZ, std::string(reinterpret_cast<char const*>(value.c_str()), (value.size() + 1) * 2)});
    };
    auto const number = [&](wchar_t const* name, std::uint32_t value) {
        tree.values.push_back({name, REG_DWORD, std::string(reinterpret_cast<char const*>(&value), 4)});
    };
    text(L"DisplayName", L"Lumenix 8.2c");
    text(L"UninstallString", uninstaller);
    text(L"DisplayIcon", program + L",0");
    text(L"DisplayVersion", L"8.2.3.0");
    text(L"Publisher", L"Veltrand Works");
    text(L"URLInfoAbout", L"https://www.veltrand-works.example/");
    text(L"HelpLink", L"https://www.veltrand-works.example/");
    text(L"URLUpdateInfo", L"https://www.veltrand-works.example/");
    text(L"HelpTelephone", L"+33 1 99 00 41 27");
    number(L"NoModify", 1);
    number(L"NoRepair", 1);
    number(L"KivLanguage", 1);  // English, the installer language of these runs
    text(L"QuietUninstallString", L"\"" + uninstaller + L"\" /quiet");
    return tree;
}

struct link_properties {
    std::wstring target, working_folder;
};

link_properties read_link(std::wstring const& path) {
    link_properties properties;
    HRESULT const apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct apartment_end {
        bool initialised;
        ~apartment_end() {
            if (initialised) CoUninitialize();
        }
    } const end{SUCCEEDED(apartment)};
    Microsoft::WRL::ComPtr<IShellLinkW> link;
    Microsoft::WRL::ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
        FAILED(link.As(&file)) || FAILED(file->Load(path.c_str(), STGM_READ)))
        return properties;
    wchar_t text[MAX_PATH] = {};
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    properties.target = text;
    text[0] = 0;
    link->GetWorkingDirectory(text, MAX_PATH);
    properties.working_folder = text;
    return properties;
}

// The records of a log without its folders, as "type:detail:done payload".
std::vector<std::wstring> record_lines(std::vector<log_record> const& records) {
    std::vector<std::wstring> lines;
    for (auto const& r : records) {
        if (r.type == record_type::created_folder) continue;
        lines.push_back(std::to_wstring(static_cast<int>(r.type)) + L":" + std::to_wstring(r.detail) + L":" +
                        (r.done ? L"1 " : L"0 ") + r.payload);
    }
    return lines;
}

// The trace lines of a run, as a /LOG= file would get them.
struct collected_trace final : kiv::trace_sink {
    std::vector<std::wstring> lines;
    void write_trace(std::wstring_view line) override { lines.emplace_back(line); }
};

// Unbuffered, so that what a test printed survives a crash of the emulator.
int const unbuffered_output = setvbuf(stdout, nullptr, _IONBF, 0);

class installation : public ::testing::Test {
protected:
    void SetUp() override {
        set_language(1);  // English
        SetEnvironmentVariableW(L"LUMENIX_PROBE_RECORD", probe_record.c_str());
        SetEnvironmentVariableW(L"LUMENIX_PROBE_MUTEX", (L"Global\\" + setup_mutex_name(application_id())).c_str());
        SetEnvironmentVariableW(L"LUMENIX_PROBE_EXIT", nullptr);
        install_session& session = get_session();
        ASSERT_TRUE(session.uninstall_log.new_records().empty());
        session.setup_mutex.try_lock();
        session.install_folder = install_folder();
        session.shortcut_folder = start_menu();
        session.start_menu_shortcut = true;
        session.desktop_shortcut = true;
        session.installed_state = not_installed;
        session.installed_version = 0;
        session.uninstall_log.read(L"");
        payload_seam.emplace(substitute_installation_payload, payload);
        ASSERT_EQ(machine_state(system_temp_folder()), std::vector<std::string>{}) << "the machine is not clean";
    }

    void TearDown() override {
        payload_seam.reset();
        install_session& session = get_session();
        make_writable(log_path());
        DeleteFileW(log_path().c_str());
        for (auto const& r : session.uninstall_log.new_records()) make_writable(r.payload);
        session.uninstall_log.rollback();
        ASSERT_TRUE(session.uninstall_log.new_records().empty());
        session.uninstall_log.read(L"");
        for (auto const& root : {program_files_root(), common_root(), user_root(), samples_folder()}) remove_tree(root);
        DeleteFileW((start_menu() + L"\\" + link_name()).c_str());
        DeleteFileW((desktop() + L"\\" + link_name()).c_str());
        if (registry_key const uninstall = open_key(registry_root::local_machine, uninstall_key_path))
            delete_key_tree(uninstall, uninstall_entry_key_name());
        for (auto view : {registry_root::local_machine, registry_root::local_machine_64})
            if (registry_key const key = open_key(view, maker_key)) delete_value(key, product_path_value);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, class_key);
        DeleteFileW(probe_record.c_str());
    }

    // The registration runs recorded by the stand-in program, one line each.
    std::vector<std::wstring> registration_runs() const {
        return lines_of(utf16_text(read_bytes(probe_record)), L"\n");
    }

    bool install() { return run_installation(page, get_session()); }

    scratch_folder temp;
    scratch_folder records;
    temp_folder_redirect redirect{temp.path()};
    std::wstring const probe_record = records / L"registration.txt";
    std::string payload = good_payload();
    std::optional<kiv::scoped_seam<std::string_view>> payload_seam;  // the resource's back after each run
    recording_page page;
};

TEST_F(installation, a_fresh_installation_puts_everything_in_place) {
    ASSERT_TRUE(install());

    // The page: every status and every log line.
    std::vector<std::wstring> expected_statuses = {preparing, preparing};
    std::wstring expected_log = separator + preparing + L"OK\r\n";
    auto const files = payload_files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::wstring const path = i == 7 ? get_session().work_folder + L"\\DSETUP.dll" : destination(i);
        expected_statuses.push_back(copying(path));
        expected_log += copying(path) + L"OK\r\n";
    }
    expected_statuses.insert(expected_statuses.end(), {L"Shortcuts Creation...", L"Registry Data Writing...",
                                                       L"Installation Data Writing...", L"Click on 'Next' to continue."});
    expected_log += L"Shortcuts Creation...OK\r\nRegistry Data Writing...OK\r\nInstallation Data Writing...OK\r\n";
    EXPECT_EQ(page.statuses, expected_statuses);
    EXPECT_EQ(lines_of(page.log, L"\r\n"), lines_of(expected_log, L"\r\n"));
    EXPECT_EQ(page.log, expected_log);
    ASSERT_GE(page.progress.size(), 3u);
    EXPECT_EQ(page.progress.front(), -1);
    EXPECT_EQ(page.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(page.progress.begin(), page.progress.end()));
    EXPECT_EQ(std::count(page.progress.begin(), page.progress.end(), 100), 1);
    EXPECT_GT(page.pumps, 10);

    // The files, the program and the uninstaller read-only.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i == 7) continue;
        EXPECT_TRUE(read_bytes(destination(i)) == files[i].data) << narrow(destination(i));
        EXPECT_EQ(is_read_only(destination(i)), i == 1 || i == 2) << narrow(destination(i));
    }

    // The links, to the program in its folder.
    for (auto const& folder : {start_menu(), desktop()}) {
        link_properties const link = read_link(folder + L"\\" + link_name());
        EXPECT_EQ(link.target, destination(1));
        EXPECT_EQ(link.working_folder, install_folder());
    }

    // The Uninstall key in the 32-bit view only, the product path likewise.
    EXPECT_EQ(tree_text(by_name(uninstall_key_content())), tree_text(by_name(expected_uninstall_key())));
    EXPECT_FALSE(open_key(registry_root::local_machine_64, product_uninstall_key_path()));
    EXPECT_EQ(product_path_in(registry_root::local_machine), destination(1));
    EXPECT_EQ(product_path_in(registry_root::local_machine_64), std::nullopt);

    // One registration run: the exact command line in the program's folder,
    // with the setup mutex free for it, taken back after. (Wine shows the
    // program its priority class as normal whatever it was created with.)
    EXPECT_EQ(registration_runs(), std::vector<std::wstring>{L"\"" + destination(1) + L"\" /Register /Background|" +
                                                             install_folder() + L"|free"});
    EXPECT_TRUE(open_key(registry_root::local_machine, class_key));
    EXPECT_TRUE(get_session().setup_mutex.owned());

    // The records, and the log file that holds them.
    std::vector<std::wstring> expected_records;
    for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 8, 9})
        expected_records.push_back(L"1:" + std::to_wstring(files[i].kind) + L":1 " + destination(i));
    expected_records.push_back(L"2:255:1 " + start_menu() + L"\\" + link_name());
    expected_records.push_back(L"4:255:1 " + desktop() + L"\\" + link_name());
    expected_records.push_back(L"5:255:1 ");
    expected_records.push_back(L"6:255:1 ");
    auto const& written = get_session().uninstall_log.new_records();
    EXPECT_EQ(record_lines(written), expected_records);
    EXPECT_EQ(written.front().type, record_type::created_folder);
    EXPECT_EQ(written.front().payload, program_files_root());
    uninstall_log read_back;
    read_back.read(log_path());
    ASSERT_EQ(read_back.old_records().size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(read_back.old_records()[i].type, written[i].type);
        EXPECT_EQ(read_back.old_records()[i].detail, written[i].detail);
        EXPECT_EQ(read_back.old_records()[i].done, written[i].done);
        if (written[i].type != record_type::uninstall_key && written[i].type != record_type::class_registration) {
            EXPECT_EQ(read_back.old_records()[i].payload, written[i].payload);
        }
    }
    EXPECT_EQ(read_back.install_folder(), install_folder());
    EXPECT_EQ(read_back.shortcut_folder(), start_menu());
    EXPECT_EQ(lines_of(utf16_text(read_bytes(log_path())), L"\r\n")[2], L"// Install " + product_full_name());
    EXPECT_TRUE(is_read_only(log_path()));

    // The working folder lay below the system's temporary folder, never in
    // the user's; nothing is left of it or of a backup.
    EXPECT_EQ(fs::path(get_session().work_folder).parent_path(), fs::path(system_temp_folder()));
    EXPECT_EQ(temp_names(system_temp_folder()), std::vector<std::string>{});
    EXPECT_EQ(temp_names(temp.path()), std::vector<std::string>{});
}

TEST_F(installation, the_resource_payload_installs_even_when_its_program_cannot_run) {
    // The fixture payload of the program's own resource: its "program" is a
    // text file, so the registration run cannot start.
    kiv::scoped_seam const resource(substitute_installation_payload, std::string_view());
    ASSERT_TRUE(install());
    EXPECT_TRUE(page.log.ends_with(L"Registry Data Writing...Failed\r\nInstallation Data Writing...OK\r\n"))
        << narrow(page.log);
    EXPECT_EQ(page.statuses.back(), L"Click on 'Next' to continue.");
    EXPECT_TRUE(read_bytes(install_folder() + L"\\Lumenix.exe") == read_bytes(fixture_path(L"payload\\files\\Lumenix.exe")));
    auto const& records = get_session().uninstall_log.new_records();
    EXPECT_EQ(records.back().type, record_type::class_registration);
    EXPECT_FALSE(records.back().done);
    EXPECT_TRUE(get_session().setup_mutex.owned());
    EXPECT_EQ(temp_names(system_temp_folder()), std::vector<std::string>{});
}

// On a machine without the system's temporary folder, the working folder
// and the backups of a run lie in the program's own folder in the Windows
// folder, made by the run, and a failed run is rolled back from there.
TEST_F(installation, without_the_systems_temporary_folder_the_programs_own_parent_holds_the_working_folder) {
    system_temp_set_aside const system_temp;
    ASSERT_TRUE(system_temp.set_aside());
    write_file(install_folder() + L"\\Lumenix.exe", "old program");
    auto entries = test_entries(payload_files());
    entries[9].crc32 ^= 1;
    std::string const damaged = compressed_payload(payload_files(), entries);
    kiv::scoped_seam const seam(substitute_installation_payload, damaged);
    EXPECT_FALSE(install());
    EXPECT_EQ(fs::path(get_session().work_folder).parent_path(), fs::path(own_work_parent()));
    EXPECT_TRUE(page.log.find(copying(get_session().work_folder + L"\\DSETUP.dll") + L"OK\r\n") != std::wstring::npos);
    EXPECT_EQ(read_bytes(install_folder() + L"\\Lumenix.exe"), "old program");  // put back from its backup
    EXPECT_EQ(temp_names(own_work_parent()), std::vector<std::string>{});
    EXPECT_EQ(temp_names(temp.path()), std::vector<std::string>{});
}

// Without a parent that only administrators may change, the run stops at
// its working folder and changes nothing; it never falls back to the user's
// temporary folder.
TEST_F(installation, without_a_parent_for_the_working_folder_nothing_is_changed) {
    system_temp_set_aside const system_temp;
    own_work_parent_blocked const own;
    ASSERT_TRUE(system_temp.set_aside() && own.blocked());
    EXPECT_FALSE(install());
    std::wstring const message = L"Installation failed (Error Code 00000014 (temp_directory_path)).";
    EXPECT_EQ(page.statuses, (std::vector<std::wstring>{preparing, message}));
    EXPECT_EQ(page.log, separator + message + L"\r\n");
    EXPECT_EQ(machine_state(system_temp_folder()), std::vector<std::string>{});
    EXPECT_EQ(temp_names(temp.path()), std::vector<std::string>{});
    EXPECT_EQ(read_bytes(own_work_parent()), "");  // left as it was
}

TEST_F(installation, a_registration_run_ending_with_0_fails_the_registry_line_only) {
    SetEnvironmentVariableW(L"LUMENIX_PROBE_EXIT", L"0");
    collected_trace trace;
    kiv::trace_sink* const previous = kiv::replace_trace_sink(&trace);
    ASSERT_TRUE(install());
    kiv::replace_trace_sink(previous);
    // The command line and its answer, for the administrator.
    auto const traced = [&](std::wstring const& text) {
        return std::any_of(trace.lines.begin(), trace.lines.end(),
                           [&](std::wstring const& line) { return line.find(text) == 25; });
    };
    EXPECT_TRUE(traced(L"INFO Registration run: \"" + install_folder() + L"\\Lumenix.exe\" "));
    EXPECT_TRUE(traced(L"FAIL The registration run ended with exit code 0"));
    EXPECT_TRUE(page.log.ends_with(L"Registry Data Writing...Failed\r\nInstallation Data Writing...OK\r\n"));
    EXPECT_EQ(page.statuses.back(), L"Click on 'Next' to continue.");
    EXPECT_EQ(registration_runs().size(), 1u);
    auto const lines = record_lines(get_session().uninstall_log.new_records());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], L"5:255:1 ");  // the entry was written
    EXPECT_EQ(lines.back(), L"6:255:0 ");
    EXPECT_EQ(tree_text(by_name(uninstall_key_content())), tree_text(by_name(expected_uninstall_key())));
}

TEST_F(installation, a_crc_mismatch_on_the_tenth_file_leaves_the_machine_as_it_was) {
    // An earlier program in place, read-only, and an earlier Uninstall key.
    write_file(install_folder() + L"\\Lumenix.exe", "old program");
    SetFileAttributesW((install_folder() + L"\\Lumenix.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    write_file(install_folder() + L"\\readme.txt", "old read me");
    write_file(common_root() + L"\\Lumenix 8\\settings.xml", "user's settings");
    seed_uninstall_key(earlier_uninstall_key());
    auto const before = machine_state(system_temp_folder());

    auto entries = test_entries(payload_files());
    entries[9].crc32 ^= 1;
    std::string const damaged = compressed_payload(payload_files(), entries);
    kiv::scoped_seam const seam(substitute_installation_payload, damaged);
    EXPECT_FALSE(install());

    std::wstring expected_log = separator + preparing + L"OK\r\n";
    for (std::size_t i = 0; i < 9; ++i) {
        if (i == 3) continue;  // the user's settings stay, without a line
        std::wstring const path = i == 7 ? get_session().work_folder + L"\\DSETUP.dll" : destination(i);
        expected_log += copying(path) + L"OK\r\n";
    }
    expected_log += copying(destination(9)) + L"Failed\r\n";
    EXPECT_EQ(lines_of(page.log, L"\r\n"), lines_of(expected_log, L"\r\n"));
    EXPECT_EQ(page.statuses.back(), L"Installation failed (Error Code 3).");
    EXPECT_EQ(machine_state(system_temp_folder()), before);
    EXPECT_EQ(read_bytes(install_folder() + L"\\Lumenix.exe"), "old program");
    EXPECT_EQ(tree_text(by_name(uninstall_key_content())), tree_text(by_name(earlier_uninstall_key())));
    EXPECT_TRUE(get_session().uninstall_log.new_records().empty());
    EXPECT_TRUE(registration_runs().empty());
}

// A file of the run held open by another program (read and write sharing,
// no delete sharing) when the run fails: the rollback undoes everything
// else, and the page names the file and the backup that keeps its original.
TEST_F(installation, a_rollback_names_what_it_could_not_undo_and_where_the_original_is) {
    std::wstring const program = destination(0);
    write_file(program, "old program");
    auto const before = machine_state(system_temp_folder());
    auto entries = test_entries(payload_files());
    entries[9].crc32 ^= 1;
    std::string const damaged = compressed_payload(payload_files(), entries);
    kiv::scoped_seam const seam(substitute_installation_payload, damaged);
    HANDLE held = INVALID_HANDLE_VALUE;
    page.on_status = [&](std::wstring const& status) {
        if (status == copying(destination(9)) && held == INVALID_HANDLE_VALUE)
            held = CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
    };
    EXPECT_FALSE(install());
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CloseHandle(held);
    std::wstring const undone = L"Could not be undone: " + program + L" (";
    std::size_t const at = page.log.find(undone);
    ASSERT_NE(at, std::wstring::npos) << narrow(page.log);
    std::wstring const kept = L"The original of " + program + L" is kept as ";
    std::size_t const kept_at = page.log.find(kept, at);
    ASSERT_NE(kept_at, std::wstring::npos) << narrow(page.log);
    std::size_t const name_at = kept_at + kept.size();
    std::wstring const backup = page.log.substr(name_at, page.log.find(L".\r\n", name_at) - name_at);
    EXPECT_EQ(read_bytes(backup), "old program") << "nothing of the user's lost";
    // Everything else is as it was: the program's place holds the new file,
    // and its original lies in the named backup.
    ASSERT_TRUE(MoveFileExW(backup.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING));
    // The protected working folder kept nothing but that original.
    std::wstring const kept_in = backup.substr(0, backup.find_last_of(L'\\'));
    EXPECT_TRUE(RemoveDirectoryW(kept_in.c_str())) << "more than the original was left in " << narrow(kept_in);
    EXPECT_EQ(machine_state(system_temp_folder()), before);
    EXPECT_TRUE(get_session().uninstall_log.new_records().empty());
}

// The payload's verification runs on threads of its own while the user reads
// the pages, and the installation takes its result.
std::string const& large_payload() {
    static std::string const bytes = [] {
        std::vector<test_file> files = payload_files();
        files[6].data = noise(4000000, 7);  // many blocks: long enough to catch it running
        return compressed_payload(files, test_entries(files));
    }();
    return bytes;
}

// Lets the verification run as a user reading the pages would.
bool wait_for_verification() {
    for (int waited = 0; waited < 300000; waited += 20) {
        if (payload_verification_finished()) return true;
        Sleep(20);
    }
    return false;
}

TEST_F(installation, a_verification_finished_ahead_is_not_waited_for) {
    start_payload_verification();
    ASSERT_TRUE(wait_for_verification());
    ASSERT_TRUE(install());
    EXPECT_EQ(page.pumps_while_verifying, 0);
}

TEST_F(installation, a_click_before_the_verification_ends_waits_and_lets_messages_through) {
    kiv::scoped_seam const large(substitute_installation_payload, large_payload());
    start_payload_verification();
    ASSERT_FALSE(payload_verification_finished()) << "the verification ended before the click: no wait to see";
    ASSERT_TRUE(install()) << narrow(page.log);
    EXPECT_GT(page.pumps_while_verifying, 0);
    EXPECT_EQ(read_bytes(destination(6)).size(), 4000000u);
}

TEST_F(installation, leaving_the_wizard_cancels_a_verification_under_way) {
    kiv::scoped_seam const large(substitute_installation_payload, large_payload());
    start_payload_verification();
    // Returns within a block (a hang fails by the time limit), without a result.
    stop_payload_verification();
    EXPECT_FALSE(payload_verification_finished());
    // A later run verifies anew.
    ASSERT_TRUE(install()) << narrow(page.log);
    EXPECT_EQ(read_bytes(destination(6)).size(), 4000000u);
}

TEST_F(installation, a_second_run_after_a_failure_takes_the_same_verification) {
    // The first run fails at a file that another program holds.
    write_file(destination(9), "old read me");
    HANDLE const held =
        CreateFileW(destination(9).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(install());
    CloseHandle(held);
    EXPECT_TRUE(page.statuses.back().starts_with(L"Installation failed")) << narrow(page.statuses.back());
    recording_page second;
    ASSERT_TRUE(run_installation(second, get_session())) << narrow(second.log);
    EXPECT_EQ(second.pumps_while_verifying, 0);
    EXPECT_EQ(read_bytes(destination(9)), "read me");
}

TEST_F(installation, a_damaged_payload_writes_nothing_whether_verified_ahead_or_not) {
    payload[payload.size() / 2] = static_cast<char>(payload[payload.size() / 2] ^ 0x55);
    for (bool const ahead : {false, true}) {
        kiv::scoped_seam const damaged(substitute_installation_payload, payload);
        if (ahead) {
            start_payload_verification();
            ASSERT_TRUE(wait_for_verification());
        }
        recording_page run;
        EXPECT_FALSE(run_installation(run, get_session()));
        EXPECT_EQ(run.log, separator + preparing + L"Failed\r\n") << ahead;
        EXPECT_EQ(run.statuses,
                  (std::vector<std::wstring>{preparing, preparing, L"Installation failed (Error Code 4)."}));
        EXPECT_EQ(machine_state(system_temp_folder()), std::vector<std::string>{});
    }
}

// The files that wait in the system's temporary folder.
std::vector<std::wstring> waiting_files() {
    std::vector<std::wstring> files;
    std::error_code ec;
    for (auto const& entry : fs::directory_iterator(system_temp_folder(), ec)) files.push_back(entry.path().wstring());
    return files;
}

// The verification's temporary file, with one byte in the middle changed
// when it is read back, as if someone had changed the file meanwhile.
class changed_file final : public decoded_store {
public:
    void write(char const* data, std::size_t size) override {
        file_->write(data, size);
        size_ += size;
    }
    void read_at(std::uint64_t offset, char* data, std::size_t size) const override {
        file_->read_at(offset, data, size);
        std::uint64_t const middle = size_ / 2;
        if (middle >= offset && middle < offset + size) data[middle - offset] ^= 0x10;
    }
    std::wstring place() const override { return file_->place(); }

private:
    std::unique_ptr<decoded_store> file_ = open_decoded_spool();
    std::uint64_t size_ = 0;
};

TEST_F(installation, the_verified_bytes_wait_in_a_file_nobody_else_may_open_which_goes_with_the_run) {
    start_payload_verification();
    ASSERT_TRUE(wait_for_verification());
    std::vector<std::wstring> const waiting = waiting_files();
    ASSERT_EQ(waiting.size(), 1u);
    HANDLE const other = CreateFileW(waiting[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);

    ASSERT_TRUE(install()) << narrow(page.log);
    EXPECT_EQ(read_bytes(destination(9)), "read me");
    EXPECT_TRUE(waiting_files().empty()) << "the file is gone once the extraction has read it";
}

TEST_F(installation, bytes_changed_in_their_file_after_the_verification_fail_the_run_and_change_nothing) {
    write_file(install_folder() + L"\\Lumenix.exe", "old program");
    auto const before = machine_state(system_temp_folder());
    kiv::scoped_seam const changed(replace_decoded_store_maker,
                                   decoded_store_maker([] { return std::make_unique<changed_file>(); }));
    start_payload_verification();
    ASSERT_TRUE(wait_for_verification());
    EXPECT_FALSE(install());
    EXPECT_EQ(page.statuses.back(), L"Installation failed (Error Code 3).");
    EXPECT_EQ(machine_state(system_temp_folder()), before);
    EXPECT_EQ(read_bytes(install_folder() + L"\\Lumenix.exe"), "old program");
}

TEST_F(installation, without_room_for_the_verified_bytes_the_payload_is_decompressed_again) {
    kiv::scoped_seam const full(replace_decoded_store_maker, decoded_store_maker([] {
                                    return open_decoded_spool(std::numeric_limits<std::uint64_t>::max() / 2);
                                }));
    start_payload_verification();
    ASSERT_TRUE(wait_for_verification());
    EXPECT_TRUE(waiting_files().empty());
    ASSERT_TRUE(install()) << narrow(page.log);
    EXPECT_EQ(read_bytes(destination(9)), "read me");
}

// Makes the maker's key read-only for everyone, so that the product path
// cannot be recorded; false when the registry does not enforce it.
bool deny_product_path_record() {
    registry_key const key = create_key(registry_root::local_machine, maker_key);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    LSTATUS const status = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    if (status != ERROR_SUCCESS) return false;
    try {
        write_string(create_key(registry_root::local_machine, maker_key), L"probe", L"x");
        return false;
    } catch (std::system_error const&) {
        return true;
    }
}

void allow_product_path_record() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, maker_key, 0, WRITE_DAC, &key) != ERROR_SUCCESS) return;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr)) {
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor);
        LocalFree(descriptor);
    }
    RegCloseKey(key);
}

TEST_F(installation, a_product_path_that_cannot_be_recorded_undoes_everything) {
    for (bool earlier : {true, false}) {
        // (No SCOPED_TRACE: its per-thread stack hangs the emulated Wine here.)
        char const* const run = earlier ? "over an earlier installation" : "first installation";
        if (earlier) {
            write_file(install_folder() + L"\\Lumenix.exe", "old program");
            SetFileAttributesW((install_folder() + L"\\Lumenix.exe").c_str(), FILE_ATTRIBUTE_READONLY);
            write_file(install_folder() + L"\\Uninstall.exe", "old uninstaller");
            seed_uninstall_key(earlier_uninstall_key());
        }
        auto const before = machine_state(system_temp_folder());
        if (!deny_product_path_record()) {
            allow_product_path_record();
            GTEST_SKIP() << "the registry does not enforce the key's access rights";
        }
        page = recording_page();
        EXPECT_FALSE(install()) << run;
        allow_product_path_record();
        EXPECT_TRUE(page.log.ends_with(L"Shortcuts Creation...OK\r\nRegistry Data Writing...Failed\r\n"))
            << run << narrow(page.log);
        EXPECT_EQ(page.statuses.back(), L"Installation failed (Error Code -1).") << run;
        EXPECT_EQ(machine_state(system_temp_folder()), before) << run;
        EXPECT_EQ(tree_text(by_name(uninstall_key_content())),
                  tree_text(by_name(earlier ? earlier_uninstall_key() : key_tree{})))
            << run;
        EXPECT_EQ(bool(open_key(registry_root::local_machine, product_uninstall_key_path())), earlier) << run;
        EXPECT_TRUE(get_session().uninstall_log.new_records().empty()) << run;
        EXPECT_TRUE(registration_runs().empty()) << run;
        TearDown();
    }
}

// The rights that the tests give the existing installation folder (Wine
// keeps none on files): the administrators' full control and, for the Users
// group, what `users_access` says. Every other folder keeps its own.
std::uint32_t users_access = 0;
std::optional<object_rights> installation_folder_rights(std::wstring const& path) {
    if (path != install_folder()) return std::nullopt;
    constexpr std::uint8_t inherited_by_all = ace::object_inherit | ace::container_inherit;
    return object_rights{true, true,
                         {{ace::allowed, inherited_by_all, 0x001F01FF, trustee::administrators},
                          {ace::allowed, inherited_by_all, users_access, trustee::other}}};
}

// An installation folder that someone made before the installation and that
// lets the Users group write (say, with the predictable tail that the folder
// dialog appends): the run refuses it with the system's message for "access
// denied" and changes nothing: no file, no registry value, no registration run.
TEST_F(installation, an_existing_folder_that_users_may_write_is_refused_and_nothing_changes) {
    write_file(destination(1), "planted program");
    auto const before = machine_state(temp.path());
    bool installed = true;
    users_access = 0x0012019F;  // read and write
    {
        kiv::scoped_seam const seam(replace_rights_prober, &installation_folder_rights);
        installed = install();
    }
    EXPECT_FALSE(installed);
    EXPECT_EQ(page.statuses.back(), L"Installation failed (Error Code 1:00000005).");
    EXPECT_NE(page.log.find(install_folder() + L"\r\n" + error_text(ERROR_ACCESS_DENIED) + L"\r\n"), std::wstring::npos)
        << narrow(page.log);
    EXPECT_EQ(machine_state(temp.path()), before);
    EXPECT_EQ(read_bytes(destination(1)), "planted program");
    EXPECT_FALSE(product_path_in(registry_root::local_machine));
    EXPECT_FALSE(open_key(registry_root::local_machine, product_uninstall_key_path()));
    EXPECT_TRUE(registration_runs().empty());
    EXPECT_TRUE(get_session().uninstall_log.new_records().empty());
}

// The same folder letting the Users group only read and run what is in it,
// as Program Files does: the installation goes into it.
TEST_F(installation, an_existing_folder_that_users_may_only_read_is_installed_into) {
    write_file(destination(1), "old program");
    bool installed = false;
    users_access = 0x001200A9;  // read and execute
    {
        kiv::scoped_seam const seam(replace_rights_prober, &installation_folder_rights);
        installed = install();
    }
    EXPECT_TRUE(installed) << narrow(page.log);
    EXPECT_EQ(read_bytes(destination(1)), read_bytes(fixture_path(L"registration_probe.exe")));
    EXPECT_EQ(registration_runs().size(), 1u);
}

TEST_F(installation, a_data_file_already_there_is_left_and_recorded) {
    write_file(destination(3), "user's settings");
    ASSERT_TRUE(install());
    EXPECT_EQ(read_bytes(destination(3)), "user's settings");
    EXPECT_EQ(page.log.find(copying(destination(3))), std::wstring::npos);
    EXPECT_NE(page.log.find(copying(destination(4)) + L"OK\r\n"), std::wstring::npos);
    auto const lines = record_lines(get_session().uninstall_log.new_records());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"1:3:1 " + destination(3)), 1);
    EXPECT_EQ(temp_names(system_temp_folder()), std::vector<std::string>{});  // its backup copy is gone too
}

// The user's own registry names the user's folders, and the user's programs
// may change it without elevation: a folder of the user's pointed outside
// the profile (here into the public folders, where another user could have
// prepared anything) gets nothing, and its line says so; the rest installs.
TEST_F(installation, a_users_folder_pointed_outside_the_profile_gets_nothing) {
    wchar_t const* const shell_folders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    std::wstring const elsewhere = L"C:\\users\\Public\\Elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, shell_folders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key), ERROR_SUCCESS);
    wchar_t earlier[MAX_PATH] = {};
    DWORD type = 0, size = sizeof earlier;
    ASSERT_EQ(RegQueryValueExW(key, L"AppData", nullptr, &type, reinterpret_cast<BYTE*>(earlier), &size), ERROR_SUCCESS);
    RegSetValueExW(key, L"AppData", 0, REG_SZ, reinterpret_cast<BYTE const*>(elsewhere.c_str()),
                   static_cast<DWORD>((elsewhere.size() + 1) * sizeof(wchar_t)));
    ASSERT_EQ(shell_folder(csidl::appdata, 0, false), elsewhere) << "the shell reads the user's registry";

    bool const installed = install();
    RegSetValueExW(key, L"AppData", 0, type, reinterpret_cast<BYTE const*>(earlier), size);
    RegCloseKey(key);
    std::wstring const refused = elsewhere + L"\\Veltrand Works\\Lumenix 8\\user.xml";
    std::error_code ec;
    bool const written = fs::exists(fs::path(elsewhere) / L"Veltrand Works", ec);
    fs::remove_all(fs::path(elsewhere), ec);

    ASSERT_TRUE(installed);
    EXPECT_FALSE(written);
    EXPECT_NE(page.log.find(copying(refused) + L"Failed\r\n"), std::wstring::npos) << narrow(page.log);
    EXPECT_NE(page.log.find(copying(destination(3)) + L"OK\r\n"), std::wstring::npos);
    auto const lines = record_lines(get_session().uninstall_log.new_records());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](std::wstring const& line) { return line.find(L"Elsewhere") != std::wstring::npos; }),
              0);
}

// An earlier installation of `identity` as its uninstall log describes it:
// the program, the uninstaller, a data file, a file that only it had, a
// DirectX update and a desktop link.
void seed_earlier_installation(std::string const& identity, std::wstring const& old_link) {
    write_file(destination(1), "old program");
    SetFileAttributesW(destination(1).c_str(), FILE_ATTRIBUTE_READONLY);
    write_file(destination(2), "old uninstaller");
    write_file(destination(3), "user's settings");
    write_file(destination(4), "user's own");
    write_file(install_folder() + L"\\old.dll", "old library");
    write_file(old_link, "old link");
    write_file(log_path(), utf16_bytes(crlf_lines(
                               log_header(identity, narrow(install_folder()), narrow(start_menu())) +
                               std::vector<std::string>{
                                   "0000:0101:1 -- " + narrow(destination(1)),
                                   "0001:0102:1 -- " + narrow(destination(2)),
                                   "0002:0103:1 -- " + narrow(destination(3)),
                                   "0003:0100:1 -- " + narrow(install_folder()) + "\\old.dll",
                                   "0004:04ff:1 -- " + narrow(old_link),
                                   "0005:07ff:1 -- DirectX Update",
                               })));
    seed_uninstall_key(earlier_uninstall_key());
}

TEST_F(installation, a_reinstallation_keeps_the_users_data_and_replaces_the_program) {
    std::wstring const old_link = desktop() + L"\\" + link_name();
    seed_earlier_installation("Lumenix 8.2c", old_link);
    install_session& session = get_session();
    session.installed_state = same_installed;
    session.uninstall_log.read(log_path());
    ASSERT_EQ(session.uninstall_log.old_records().size(), 6u);
    ASSERT_TRUE(install());

    std::wstring expected_log = separator + preparing + L"OK\r\n";
    for (std::size_t i : {0, 1, 2, 5, 6, 7, 8, 9}) {
        std::wstring const path = i == 7 ? session.work_folder + L"\\DSETUP.dll" : destination(i);
        expected_log += copying(path) + L"OK\r\n";
    }
    expected_log += L"Shortcuts Creation...OK\r\nRegistry Data Writing...OK\r\nInstallation Data Writing...OK\r\n";
    EXPECT_EQ(lines_of(page.log, L"\r\n"), lines_of(expected_log, L"\r\n"));
    EXPECT_EQ(read_bytes(destination(3)), "user's settings");
    EXPECT_EQ(read_bytes(destination(4)), "user's own");
    EXPECT_TRUE(read_bytes(destination(1)) == payload_files()[1].data);
    EXPECT_TRUE(is_read_only(destination(1)));
    EXPECT_EQ(read_link(old_link).target, destination(1));
    EXPECT_EQ(registration_runs(), std::vector<std::wstring>{L"\"" + destination(1) + L"\" /Register /Background|" +
                                                             install_folder() + L"|free"});
    // The earlier key's foreign value and sub-key stay beside the new values.
    key_tree const key = uninstall_key_content();
    EXPECT_TRUE(by_name(key).subkeys == by_name(earlier_uninstall_key()).subkeys);
    EXPECT_NE(std::find_if(key.values.begin(), key.values.end(), [](auto const& v) { return v.name == L"Foreign"; }),
              key.values.end());

    // The new records: no settings.xml (the earlier one holds it), user.xml
    // recorded; the merged file keeps what only the earlier one knew.
    auto const lines = record_lines(session.uninstall_log.new_records());
    std::vector<std::wstring> const expected_front = {
        L"1:3:1 " + destination(3),
        L"1:0:1 " + install_folder() + L"\\old.dll",
        L"7:255:1 DirectX Update",
    };
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::wstring>(lines.begin(), lines.begin() + 3), expected_front);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"1:3:1 " + destination(4)), 1);
    EXPECT_EQ(lines_of(utf16_text(read_bytes(log_path())), L"\r\n")[2],
              L"// Install Lumenix 8.2c -- Update (Lumenix 8.2c)");
    EXPECT_EQ(temp_names(system_temp_folder()), std::vector<std::string>{});
}

TEST_F(installation, an_update_leaves_the_samples_out_and_names_the_earlier_version) {
    std::wstring const old_link = desktop() + L"\\Lumenix 8.1.lnk";
    seed_earlier_installation("Lumenix 8.1", old_link);
    install_session& session = get_session();
    session.installed_state = older_installed;
    session.installed_version = pack_version(8, 1, 0, 0);
    session.uninstall_log.read(log_path());
    ASSERT_TRUE(install());

    EXPECT_EQ(page.log.find(copying(destination(5))), std::wstring::npos);
    EXPECT_EQ(page.log.find(copying(destination(6))), std::wstring::npos);
    EXPECT_FALSE(exists(destination(5)));
    EXPECT_FALSE(exists(destination(6)));
    EXPECT_FALSE(exists(old_link));  // the earlier version's link is gone
    EXPECT_EQ(read_link(desktop() + L"\\" + link_name()).target, destination(1));
    EXPECT_EQ(registration_runs(),
              std::vector<std::wstring>{L"\"" + destination(1) + L"\" /Register /Background /update=0008000100000000|" +
                                        install_folder() + L"|free"});
    auto const lines = record_lines(session.uninstall_log.new_records());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto const& l) { return l.starts_with(L"1:4:"); }), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"4:255:1 " + old_link), 0);
    EXPECT_EQ(lines_of(utf16_text(read_bytes(log_path())), L"\r\n")[2],
              L"// Install Lumenix 8.2c -- Update (Lumenix 8.1)");
    EXPECT_EQ(temp_names(system_temp_folder()), std::vector<std::string>{});
}

TEST_F(installation, a_rollback_puts_the_kept_uninstall_key_back_exactly) {
    seed_uninstall_key(earlier_uninstall_key());
    uninstall_log& log = get_session().uninstall_log;
    {
        registry_key const key = open_key(registry_root::local_machine, product_uninstall_key_path());
        log.add_uninstall_key([&key] { return read_key_tree(key); });
        // What an installation does to it, and more.
        write_string(key, L"DisplayName", L"Lumenix 8.2c");
        write_dword(key, L"Added", 7);
        delete_value(key, L"Foreign");
        delete_key_tree(key, L"Extra");
        create_subkey(key, L"New");
    }
    log.complete_last(true, L"");
    std::wstring const backup = log.new_records().back().backup;
    ASSERT_FALSE(backup.empty());
    EXPECT_FALSE(read_key_backup(backup) == uninstall_key_content());
    EXPECT_TRUE(log.rollback().empty());
    EXPECT_EQ(tree_text(by_name(uninstall_key_content())), tree_text(by_name(earlier_uninstall_key())));
    EXPECT_EQ(temp_names(system_temp_folder()), std::vector<std::string>{});  // the backup was put back
}

TEST_F(installation, a_damaged_key_backup_changes_nothing) {
    seed_uninstall_key(earlier_uninstall_key());
    std::wstring const backup = records / L"key.tmp";
    ASSERT_TRUE(write_key_backup(backup, key_tree{}));
    std::string bytes = read_bytes(backup);
    write_bytes(backup, bytes.substr(0, bytes.size() - 1));
    std::wstring const missing = records / L"missing.tmp";
    collected_trace trace;
    {
        kiv::scoped_seam<kiv::trace_sink*> const sink{kiv::replace_trace_sink, &trace};
        EXPECT_FALSE(restore_uninstall_key(backup));
        EXPECT_FALSE(restore_uninstall_key(missing));
    }
    // Each failure names its backup, the missing one with its error.
    ASSERT_EQ(trace.lines.size(), 2u);
    EXPECT_EQ(trace.lines[0].find(L"FAIL Putting back the Uninstall entry from \"" + backup + L"\" failed: "), 25u)
        << narrow(trace.lines[0]);
    EXPECT_EQ(trace.lines[1].find(L"FAIL Putting back the Uninstall entry from \"" + missing + L"\" failed: "), 25u)
        << narrow(trace.lines[1]);
    EXPECT_NE(trace.lines[1].find(L": error 2 (0x00000002)"), std::wstring::npos) << narrow(trace.lines[1]);
    EXPECT_EQ(tree_text(by_name(uninstall_key_content())), tree_text(by_name(earlier_uninstall_key())));
    // No backup: the key was the installation's own, and goes with its tree.
    EXPECT_TRUE(restore_uninstall_key(L""));
    EXPECT_FALSE(open_key(registry_root::local_machine, product_uninstall_key_path()));
}

}  // namespace

// A shortcut that cannot be made (a folder where its file would go): the
// installation goes on, its log box line ends in "Failed", and the trace
// says which link failed with which error.
TEST_F(installation, a_shortcut_that_cannot_be_made_is_traced_with_its_cause) {
    std::wstring const blocked = start_menu() + L"\\" + link_name();
    ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
    collected_trace trace;
    kiv::trace_sink* const previous = kiv::replace_trace_sink(&trace);
    bool const installed = install();
    kiv::replace_trace_sink(previous);
    RemoveDirectoryW(blocked.c_str());
    EXPECT_TRUE(installed) << "a shortcut is no reason to undo the installation";
    EXPECT_NE(page.log.find(L"Shortcuts Creation...Failed\r\n"), std::wstring::npos)
        << narrow(page.log);
    std::wstring const expected = L"FAIL Making the shortcut in \"" + start_menu() + L"\" failed: writing the link \"" +
                                  blocked + L"\": error ";
    EXPECT_TRUE(std::any_of(trace.lines.begin(), trace.lines.end(),
                            [&](std::wstring const& line) { return line.find(expected) == 25; }))
        << narrow(expected);
    for (auto const& line : trace.lines) EXPECT_TRUE(kiv::is_trace_line(line));
}

namespace {

// The product's key as a key whose values cannot be written, as a DACL that
// denies KEY_SET_VALUE makes it: made or opened as the program does, then
// handed over opened for reading only.
registry_key read_only_entry_key(registry_key const& uninstall, std::wstring const& name, bool create) {
    if (create) create_subkey(uninstall, name);
    HKEY key = nullptr;
    if (RegOpenKeyExW(uninstall.get(), name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    return registry_key(key);
}

}  // namespace

// An Uninstall entry whose values cannot be written, new and over an
// earlier one: the installation goes on with its registry line "Failed",
// the /LOG= file keeps the log box's lines as they were and names the
// call, the value and the error between them.
TEST_F(installation, an_uninstall_entry_that_cannot_be_written_is_traced_with_its_cause) {
    std::wstring const first_value =
        uninstall_entry_values(install_folder() + L"\\Uninstall.exe", install_folder() + L"\\Lumenix.exe", 1)
            .front()
            .name;
    for (bool const earlier : {false, true}) {
        // (No SCOPED_TRACE: its per-thread stack hangs the emulated Wine.)
        char const* const run = earlier ? "over an earlier entry" : "a new entry";
        if (earlier) {
            TearDown();
            SetUp();
            page = recording_page();
            seed_uninstall_key(earlier_uninstall_key());
        }
        std::wstring const log = records / (earlier ? L"over earlier.log" : L"new.log");
        bool installed = false;
        {
            kiv::scoped_seam<uninstall_entry_opener> const refusing{replace_uninstall_entry_opener,
                                                                   &read_only_entry_key};
            kiv::run_report report(log);
            page.on_log = [&report](std::wstring const& text) { report.text(text); };
            installed = install();
            page.on_log = nullptr;
        }
        EXPECT_TRUE(installed) << run << ": the entry is no reason to undo the installation";
        EXPECT_NE(page.log.find(L"Registry Data Writing...Failed\r\nInstallation Data Writing...OK\r\n"),
                  std::wstring::npos)
            << run << narrow(page.log);
        EXPECT_EQ(log_text(log), page.log) << run;
        std::wstring const traced = trace_text(log);
        std::wstring const expected = L"FAIL Writing the Uninstall entry HKLM\\" + std::wstring(uninstall_key_path) +
                                      L"\\" + uninstall_entry_key_name() + L" failed: RegSetValueExW \"" +
                                      first_value + L"\": error 5 (0x00000005): ";
        EXPECT_NE(traced.find(expected), std::wstring::npos) << run << narrow(traced);
    }
}
