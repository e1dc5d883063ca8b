// Destination placeholders and the shared folders they register.
#include "bzip2/compress_error.h"
#include "payload/payload_destinations.h"
#include "payload/shell_folder.h"
#include "support/scratch_folder.h"
#include "text/path_text.h"
#include "winsys/scoped_seam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Shell folders below a fixed root, some of them made unavailable.
std::wstring shell_root = L"S:";
std::set<int> missing_folders;
std::wstring test_lookup(int id) {
    if (missing_folders.count(id)) return {};
    return join_path(shell_root, shell_folder_name(id));
}

std::vector<std::wstring> granted;
users_grant_decision record_grant(std::wstring const&, std::wstring const& folder) {
    granted.push_back(folder);
    return users_grant_decision::grant;
}

class payload_destinations_test : public ::testing::Test {
protected:
    void SetUp() override {
        missing_folders.clear();
        granted.clear();
        shell_root = L"S:";
    }

    // "|" stands for the machine's separator in expected paths.
    static std::wstring n(std::wstring text) {
        for (auto& c : text)
            if (c == L'|') c = path_separator;
        return text;
    }
    static std::vector<std::wstring> shared_paths(payload_destinations const& d) {
        std::vector<std::wstring> paths;
        for (auto const& s : d.shared_folders()) paths.push_back(s.path);
        return paths;
    }

private:
    kiv::scoped_seam<shell_folder_lookup> const lookup_seam_{replace_shell_folder_lookup, &test_lookup};
    kiv::scoped_seam<shared_folder_grant> const grant_seam_{replace_shared_folder_grant, &record_grant};
};

}  // namespace

TEST_F(payload_destinations_test, the_placeholder_table) {
    struct row {
        std::wstring folder, expected;
    };
    row const rows[] = {
        {L"<InstallPath>", L"D:\\Apps\\Lumenix 8"},
        {L"<InstallPath>\\Lang", n(L"D:\\Apps\\Lumenix 8|Lang")},
        {L"<InstallPath>/Lang\\\\Sub\\", n(L"D:\\Apps\\Lumenix 8|Lang|Sub")},
        {L"<ProgramFiles>\\X", n(L"S:|ProgramFiles|X")},
        {L"<ProgramCommon>", n(L"S:|ProgramCommon")},
        {L"<CommonData>\\Veltrand Works\\Lumenix 8", n(L"S:|CommonData|Veltrand Works|Lumenix 8")},
        {L"<UserData>\\Veltrand Works\\Lumenix 8", n(L"S:|UserData|Veltrand Works|Lumenix 8")},
        {L"<CommonDocuments>\\D", n(L"S:|CommonDocuments|D")},
        {L"<Documents>\\D", n(L"S:|Documents|D")},
        {L"<CommonDesktop>", n(L"S:|CommonDesktop")},
        {L"<Desktop>\\X", n(L"S:|Desktop|X")},
        {L"<WinDir>\\Fonts", n(L"S:|WinDir|Fonts")},
        {L"<System>", n(L"S:|System")},
        {L"<Temporary>", L"C:\\Temp\\veltrand_{1}"},
        {L"<SamplePath>", n(L"S:|CommonDesktop|Lumenix Examples")},
        {L"<SamplePath>\\Textures", n(L"S:|CommonDesktop|Lumenix Examples|Textures")},
        // Not placeholders: used as they are.
        {L"C:\\Tools", L"C:\\Tools"},
        {L"", L""},
        {L"<InstallPath>Lang", L"<InstallPath>Lang"},
        {L"<InstallPath", L"<InstallPath"},
        {L"Lang\\<InstallPath>", L"Lang\\<InstallPath>"},
        // Look like placeholders but are not in the table: the base is empty.
        {L"<installpath>\\Lang", L"Lang"},
        {L"<INSTALLPATH>\\Lang\\Sub", n(L"Lang|Sub")},
        {L"<Unknown>", L""},
        {L"<>\\x", L"x"},
    };
    for (auto const& r : rows) {
        payload_destinations d(L"D:\\Apps\\Lumenix 8", L"Lumenix Examples", L"C:\\Temp\\veltrand_{1}");
        EXPECT_EQ(d.resolve_destination(r.folder), r.expected) << r.folder;
    }
}

// Below its base no folder on the way to a file may be a link, and the
// records of the file are acted on from there: a file of the installation
// folder has that folder as its base (which the run holds from its drive's
// root), never an empty one, which would stand for the drive's root and let
// "lies below its base" take any file of the volume.
TEST_F(payload_destinations_test, the_guard_base_of_each_placeholder) {
    struct row {
        std::wstring folder, base;
    };
    row const rows[] = {
        {L"<InstallPath>", L"D:\\Apps\\Lumenix 8"},
        {L"<InstallPath>\\Lang", L"D:\\Apps\\Lumenix 8"},
        {L"<CommonData>\\Veltrand Works\\Lumenix 8", n(L"S:|CommonData")},
        {L"<UserData>\\Veltrand Works", n(L"S:|")},  // the user's own: from the profile down
        {L"<Temporary>\\x", L"C:\\Temp"},
        {L"<SamplePath>\\Textures", n(L"S:|CommonDesktop")},
        {L"C:\\Tools", L""},  // typed anywhere: from its drive's root
    };
    for (auto const& r : rows) {
        payload_destinations d(L"D:\\Apps\\Lumenix 8", L"Lumenix Examples", L"C:\\Temp\\veltrand_{1}");
        EXPECT_EQ(d.guard_base(r.folder), r.base) << r.folder;
    }
    payload_destinations without_temporary(L"D:\\Apps\\Lumenix 8", L"E:\\Samples", L"");
    EXPECT_EQ(without_temporary.guard_base(L"<Temporary>"), L"D:\\Apps\\Lumenix 8");
    EXPECT_EQ(without_temporary.guard_base(L"<SamplePath>"), L"");
}

TEST_F(payload_destinations_test, temporary_falls_back_to_the_installation_folder) {
    payload_destinations d(L"D:\\Apps\\Lumenix 8", L"", L"");
    EXPECT_EQ(d.resolve_destination(L"<Temporary>"), L"D:\\Apps\\Lumenix 8");
    EXPECT_EQ(d.resolve_destination(L"<Temporary>\\x"), n(L"D:\\Apps\\Lumenix 8|x"));
}

TEST_F(payload_destinations_test, sample_path_empty_absolute_or_relative) {
    payload_destinations empty(L"I", L"", L"");
    EXPECT_EQ(empty.resolve_destination(L"<SamplePath>\\A"), n(L"S:|CommonDesktop|A"));
    EXPECT_TRUE(empty.shared_folders().empty());

    payload_destinations absolute(L"I", L"E:\\Samples", L"");
    EXPECT_EQ(absolute.resolve_destination(L"<SamplePath>\\A"), n(L"E:\\Samples|A"));
    EXPECT_TRUE(absolute.shared_folders().empty());

    payload_destinations relative(L"I", L"Lumenix Examples", L"");
    EXPECT_EQ(relative.resolve_destination(L"<SamplePath>\\A\\B"), n(L"S:|CommonDesktop|Lumenix Examples|A|B"));
    // The examples folder itself is shared; what lies below it is not registered.
    EXPECT_EQ(shared_paths(relative), std::vector<std::wstring>{n(L"S:|CommonDesktop|Lumenix Examples")});
}

TEST_F(payload_destinations_test, fallbacks_and_unavailable_folders) {
    missing_folders = {csidl::common_appdata, csidl::common_documents, csidl::common_desktop_directory};
    payload_destinations d(L"I", L"", L"");
    EXPECT_EQ(d.resolve_destination(L"<CommonData>\\A"), n(L"S:|UserData|A"));
    EXPECT_EQ(d.resolve_destination(L"<CommonDocuments>\\A"), n(L"S:|Documents|A"));
    EXPECT_EQ(d.resolve_destination(L"<CommonDesktop>\\A"), n(L"S:|Desktop|A"));
    EXPECT_EQ(d.resolve_destination(L"<SamplePath>"), n(L"S:|Desktop"));

    // Folders without a fallback, and fallbacks that are missing too.
    missing_folders = {csidl::appdata, csidl::program_files, csidl::common_desktop_directory,
                       csidl::desktop_directory};
    for (std::wstring folder : {L"<UserData>", L"<ProgramFiles>\\X", L"<CommonDesktop>", L"<SamplePath>"}) {
        try {
            d.resolve_destination(folder);
            ADD_FAILURE() << folder << " resolved";
        } catch (std::system_error const& e) {
            EXPECT_EQ(e.code(), compress_errc::unexpected_error) << folder;
        }
    }
    EXPECT_EQ(shell_folder(csidl::appdata, csidl::personal, true), n(L"S:|Documents"));
    EXPECT_THROW(shell_folder(csidl::appdata, csidl::personal, false), std::system_error);
}

// Whose folder a destination lies in comes from its placeholder, wherever
// the shell puts the folder: a user's documents redirected to a share or
// another drive stay the user's, and an all-users placeholder that fell back
// to the user's folder shares nothing.
TEST_F(payload_destinations_test, the_scope_comes_from_the_placeholder_not_from_the_path) {
    struct row {
        wchar_t const* folder;
        std::set<int> missing;
        folder_scope scope;
    };
    row const rows[] = {
        {L"<CommonData>\\A", {}, folder_scope::all_users},
        {L"<CommonDocuments>\\A", {}, folder_scope::all_users},
        {L"<CommonDesktop>", {}, folder_scope::all_users},
        {L"<InstallPath>\\Lang", {}, folder_scope::all_users},
        {L"<SamplePath>\\A", {}, folder_scope::all_users},
        {L"<UserData>\\A", {}, folder_scope::per_user},
        {L"<Documents>\\A", {}, folder_scope::per_user},
        {L"<Desktop>", {}, folder_scope::per_user},
        {L"<CommonData>\\A", {csidl::common_appdata}, folder_scope::per_user},
        {L"<CommonDocuments>\\A", {csidl::common_documents}, folder_scope::per_user},
        {L"<CommonDesktop>\\A", {csidl::common_desktop_directory}, folder_scope::per_user},
        {L"<SamplePath>\\A", {csidl::common_desktop_directory}, folder_scope::per_user},
    };
    for (std::wstring const root : {L"S:", L"\\\\server\\redirected", L"Q:"}) {
        shell_root = root;
        for (row const& r : rows) {
            missing_folders = r.missing;
            payload_destinations d(L"I", L"Examples", L"");
            EXPECT_EQ(d.scope(r.folder), r.scope) << testing::PrintToString(std::wstring(r.folder));
            d.resolve_destination(r.folder);
            if (r.scope == folder_scope::per_user) {
                EXPECT_TRUE(d.shared_folders().empty()) << testing::PrintToString(std::wstring(r.folder));
            }
        }
    }
}

TEST_F(payload_destinations_test, shared_folders_in_order_once_each) {
    payload_destinations d(L"I", L"", L"");
    d.resolve_destination(L"<CommonData>\\A\\B");
    d.resolve_destination(L"<CommonData>\\A\\C");
    d.resolve_destination(L"<CommonData>/A/B/");
    d.resolve_destination(L"<UserData>\\A\\B");   // not shared
    d.resolve_destination(L"<InstallPath>\\A");  // not shared
    d.resolve_destination(L"<CommonDocuments>\\D");
    d.resolve_destination(L"<CommonDesktop>\\E\\F");
    std::vector<std::wstring> const expected = {
        n(L"S:|CommonData|A"),      n(L"S:|CommonData|A|B"), n(L"S:|CommonData|A|C"),
        n(L"S:|CommonDocuments|D"), n(L"S:|CommonDesktop|E"), n(L"S:|CommonDesktop|E|F"),
    };
    EXPECT_EQ(shared_paths(d), expected);
    for (auto const& s : d.shared_folders()) EXPECT_FALSE(s.granted);
    // The shared data folder itself is never registered.
    d.register_shared_folder(n(L"S:|CommonData|A|C"));
    EXPECT_EQ(shared_paths(d).size(), expected.size());
}

TEST_F(payload_destinations_test, folders_are_granted_when_a_file_goes_into_them) {
    scratch_folder root;
    shell_root = root.path();
    payload_destinations d(L"I", L"", L"");
    std::wstring const b = d.resolve_destination(L"<CommonData>\\A\\B");
    std::wstring const c = d.resolve_destination(L"<CommonData>\\A\\B\\C");
    std::wstring const x = d.resolve_destination(L"<CommonData>\\X");
    std::wstring const a(parent_of(b));

    // Nothing exists yet: nothing is granted.
    d.grant_shared_folders(c);
    EXPECT_TRUE(granted.empty());

    std::filesystem::create_directories(std::filesystem::path(c));
    d.grant_shared_folders(c);
    EXPECT_EQ(granted, (std::vector<std::wstring>{a, b, c}));  // list order: A first
    // Each is granted once.
    d.grant_shared_folders(c);
    d.grant_shared_folders(b);
    EXPECT_EQ(granted.size(), 3u);
    // X never receives a file: it stays ungranted.
    ASSERT_EQ(d.shared_folders().size(), 4u);
    EXPECT_EQ(d.shared_folders()[3].path, x);
    EXPECT_FALSE(d.shared_folders()[3].granted);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(d.shared_folders()[i].granted);
}

TEST_F(payload_destinations_test, a_file_in_place_of_a_folder_stops_the_search) {
    scratch_folder root;
    shell_root = root.path();
    payload_destinations d(L"I", L"", L"");
    std::wstring const b = d.resolve_destination(L"<CommonData>\\A\\B");
    std::filesystem::create_directories(std::filesystem::path(std::wstring(parent_of(b))));
    { std::ofstream(std::filesystem::path(b)) << "a file"; }
    d.grant_shared_folders(b);
    EXPECT_TRUE(granted.empty());
    d.grant_shared_folders(parent_of(b));
    EXPECT_EQ(granted, std::vector<std::wstring>{std::wstring(parent_of(b))});
}

TEST_F(payload_destinations_test, known_placeholders) {
    EXPECT_TRUE(is_placeholder(L"<InstallPath>"));
    EXPECT_TRUE(is_placeholder(L"<Temporary>"));
    EXPECT_FALSE(is_placeholder(L"<installpath>"));
    EXPECT_FALSE(is_placeholder(L"InstallPath"));
}
