// Where the installed product's path is recorded and found again, against
// Wine's registry (both views) and real files.
#include "product/product_path.h"

#include "product/product.h"
#include "support/denied_key.h"
#include "winsys/registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>

using namespace kiv;

namespace {

// Relative to HKEY_LOCAL_MACHINE. The same path is used in both registry views, and the view is
// chosen by the root passed along with it.
wchar_t const maker_path[] = L"Software\\Veltrand Works";
wchar_t const value_name[] = L"Lumenix 8 Path";

// HKEY_LOCAL_MACHINE's "Software" in one view, for removing test keys.
void delete_maker_key(REGSAM view) {
    // The view is fixed when this key is opened, and the deletion below it follows. With 0 the
    // process gets its default view, the 32-bit one for this program; KEY_WOW64_64KEY selects the
    // other.
    HKEY software = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, &software) !=
        ERROR_SUCCESS)
        return;
    // Removes the key with its values and subkeys. The result is ignored because the key is often
    // absent, as before the first test.
    RegDeleteTreeW(software, L"Veltrand Works");
    RegCloseKey(software);
}

struct stored_value {
    // Kept apart from the text so that a test can store the same characters under a type that does
    // not fit them, such as REG_BINARY.
    DWORD type;
    std::wstring text;  // stored with its NUL
};

// Creates the maker's key when it is missing, then writes the value directly through the Windows
// API, independent of the product code under test. The size counts bytes including the NUL: an
// empty text is stored as 2 bytes.
void store(registry_root view, stored_value const& value) {
    registry_key const key = create_key(view, maker_path);
    ASSERT_EQ(RegSetValueExW(key.get(), value_name, 0, value.type,
                             reinterpret_cast<BYTE const*>(value.text.c_str()),
                             static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// A missing key and a value that cannot be read as a string both give no result, so an empty
// stored text stays distinct from no record.
std::optional<std::wstring> stored_in(registry_root view) {
    registry_key const key = open_key(view, maker_path);
    std::wstring text;
    if (!key || !read_string(key, value_name, text)) return std::nullopt;
    return text;
}

// The returned length leaves out the NUL, and the path ends with a backslash, so names are
// appended to it directly.
std::wstring temporary_folder() {
    wchar_t path[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    return std::wstring(path, length);
}

void make_file(std::wstring const& path) {
    // CREATE_ALWAYS accepts a file left by an earlier run. The file stays empty, as these tests
    // only need it to exist.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

class product_path : public testing::Test {
protected:
    // Runs once for all tests of the fixture, so the files are shared and a test that moves one
    // has to put it back.
    static void SetUpTestSuite() {
        root = temporary_folder() + L"lumenix product path\\";
        CreateDirectoryW(root.c_str(), nullptr);
        installed_32 = root + L"Lumenix 32.exe";
        installed_64 = root + L"Lumenix 64.exe";
        deleted = root + L"deleted.exe";
        // A folder whose name looks like an environment reference.
        literal_folder = root + L"%LUMENIX_PROBE%";
        CreateDirectoryW(literal_folder.c_str(), nullptr);
        make_file(installed_32);
        make_file(installed_64);
        make_file(literal_folder + L"\\Lumenix.exe");
        make_file(deleted);
        // Created and then deleted, so that the path is well formed and in an existing folder but
        // certain to name nothing.
        DeleteFileW(deleted.c_str());
        // What the reference would expand to exists as well, but the path
        // is never expanded.
        SetEnvironmentVariableW(L"LUMENIX_PROBE", L"lumenix expanded");
        CreateDirectoryW((root + L"lumenix expanded").c_str(), nullptr);
        make_file(root + L"lumenix expanded\\Lumenix.exe");
        make_file(root + L"lumenix expanded\\Only expanded.exe");
    }

    // The registry outlives both the test and the process, so records are cleared before each
    // test, in case an earlier run was cut short, and again afterwards.
    void SetUp() override { clear_records(); }
    void TearDown() override { clear_records(); }

    static void clear_records() {
        delete_maker_key(0);
        delete_maker_key(KEY_WOW64_64KEY);
    }

    static inline std::wstring root, installed_32, installed_64, deleted, literal_folder;
};

}  // namespace

TEST_F(product_path, search_order_and_acceptance) {
    // One registry state and the path that the search must return for it. An empty expected path
    // means that nothing is found.
    struct case_row {
        char const* what;
        // Matters only for a row without a value, where the key must exist but be empty: storing a
        // value creates the key anyway.
        bool key_32;  // the key exists in the 32-bit view (with or without the value)
        std::optional<stored_value> value_32;
        bool key_64;
        std::optional<stored_value> value_64;
        std::wstring expected;
    };
    stored_value const sz_32{REG_SZ, installed_32}, sz_64{REG_SZ, installed_64};
    case_row const rows[] = {
        {"nothing recorded", false, {}, false, {}, L""},
        {"32-bit view only", true, sz_32, false, {}, installed_32},
        {"64-bit view only", false, {}, true, sz_64, installed_64},
        {"both views: the 32-bit one first", true, sz_32, true, sz_64, installed_32},
        {"32-bit names a deleted file, 64-bit an existing one", true, {{REG_SZ, deleted}}, true,
         sz_64, installed_64},
        {"both name deleted files", true, {{REG_SZ, deleted}}, true, {{REG_SZ, deleted}}, L""},
        {"32-bit key without the value, no 64-bit key", true, {}, false, {}, L""},
        {"32-bit key without the value, 64-bit value", true, {}, true, sz_64, installed_64},
        {"64-bit key without the value", false, {}, true, {}, L""},
        {"a folder counts", true, {{REG_SZ, literal_folder}}, false, {}, literal_folder},
        {"returned as stored, trailing separator kept", true, {{REG_SZ, root}}, false, {}, root},
        {"an empty path names nothing", true, {{REG_SZ, L""}}, true, sz_64, installed_64},
        {"a value of another type is skipped", true, {{REG_BINARY, installed_32}}, true, sz_64,
         installed_64},
        {"expand string taken literally when that path exists", true,
         {{REG_EXPAND_SZ, root + L"%LUMENIX_PROBE%\\Lumenix.exe"}}, false, {},
         root + L"%LUMENIX_PROBE%\\Lumenix.exe"},
        {"expand string whose literal path does not exist", true,
         {{REG_EXPAND_SZ, root + L"%LUMENIX_PROBE%\\Only expanded.exe"}}, false, {}, L""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one fixture, so each starts by removing what the previous row left in
        // both views.
        clear_records();
        if (row.key_32) create_key(registry_root::local_machine, maker_path);
        if (row.value_32) store(registry_root::local_machine, *row.value_32);
        if (row.key_64) create_key(registry_root::local_machine_64, maker_path);
        if (row.value_64) store(registry_root::local_machine_64, *row.value_64);
        // Calls the uncached search. The cached one would repeat the first row's answer for every
        // other row.
        EXPECT_EQ(find_registered_product_path(product_code), row.expected);
    }
}

TEST_F(product_path, an_unknown_product_is_not_found_and_not_an_error) {
    // With a valid record in place, the empty answer for the unknown code below is due to the code
    // and not to an empty registry.
    store(registry_root::local_machine, {REG_SZ, installed_32});
    EXPECT_EQ(find_registered_product_path(product_code), installed_32);
    EXPECT_EQ(find_registered_product_path(0x999), L"");
}

TEST_F(product_path, the_record_is_written_to_the_32_bit_view_only) {
    // An older record in the 64-bit view goes; its neighbours stay.
    store(registry_root::local_machine_64, {REG_SZ, installed_64});
    // Lets the test tell the deletion of one value from the deletion of the whole key, which would
    // take this neighbour too.
    write_dword(open_key(registry_root::local_machine_64, maker_path), L"Neighbour", 1);

    record_product_path(installed_32);

    registry_key const key_32 = open_key(registry_root::local_machine, maker_path);
    ASSERT_TRUE(key_32);
    DWORD type = 0, size = 0;
    // Without a data buffer the call reports only the type and the size in bytes, which are
    // checked raw here because reading through read_string would hide them.
    ASSERT_EQ(RegQueryValueExW(key_32.get(), value_name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, (installed_32.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(stored_in(registry_root::local_machine), installed_32);
    EXPECT_EQ(stored_in(registry_root::local_machine_64), std::nullopt);
    std::int32_t neighbour = 0;
    EXPECT_TRUE(read_int32(open_key(registry_root::local_machine_64, maker_path), L"Neighbour", neighbour));

    EXPECT_EQ(find_registered_product_path(product_code), installed_32);
    // Found as long as the file is there.
    std::wstring const moved = installed_32 + L".moved";
    // The record stays as it was while the file is away, so the empty answer shows that the search
    // checks for the file each time. The file is moved back for the tests that follow.
    ASSERT_TRUE(MoveFileW(installed_32.c_str(), moved.c_str()));
    EXPECT_EQ(find_registered_product_path(product_code), L"");
    ASSERT_TRUE(MoveFileW(moved.c_str(), installed_32.c_str()));
}

// The 64-bit view's old record cannot be deleted: the new record written
// before it is taken back, and the earlier one is there again as it was.
TEST_F(product_path, a_failure_after_the_write_puts_the_earlier_record_back) {
    // The older record has a different type from the one that recording writes, so putting back
    // only the text with REG_SZ would be noticed.
    store(registry_root::local_machine, {REG_EXPAND_SZ, installed_64});
    store(registry_root::local_machine_64, {REG_SZ, installed_64});
    registry_key const key_64 = open_key(registry_root::local_machine_64, maker_path);
    denied_key const denial(key_64.get(), KEY_SET_VALUE);
    {
        // A handle keeps the rights it was opened with, so the denial can only be seen through a
        // key opened after it was applied.
        registry_key const probe = open_key(registry_root::local_machine_64, maker_path);
        // Deleting a value that does not exist changes nothing, yet tells the cases apart: access
        // denied when the denial works, not found when it is ignored.
        if (!denial.applied() || RegDeleteValueW(probe.get(), L"no such value") != ERROR_ACCESS_DENIED)
            GTEST_SKIP() << "the registry does not keep to a denial of setting values";
    }
    EXPECT_THROW(record_product_path(installed_32), std::system_error);
    registry_key const key_32 = open_key(registry_root::local_machine, maker_path);
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key_32.get(), value_name, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(stored_in(registry_root::local_machine), installed_64);
    EXPECT_EQ(stored_in(registry_root::local_machine_64), installed_64);
}

TEST_F(product_path, recording_creates_no_64_bit_key) {
    record_product_path(installed_64);
    EXPECT_EQ(stored_in(registry_root::local_machine), installed_64);
    // Removing an old 64-bit record must not create the key it would have been in.
    EXPECT_FALSE(open_key(registry_root::local_machine_64, maker_path));
    // Recording again replaces the path.
    record_product_path(installed_32);
    EXPECT_EQ(stored_in(registry_root::local_machine), installed_32);
}

TEST_F(product_path, forgetting_the_record_takes_the_makers_key_only_when_nothing_else_is_in_it) {
    // The result tells whether there was a record to remove; having none is not an error.
    EXPECT_FALSE(forget_product_path()) << "nothing recorded";
    EXPECT_EQ(product_path_record_name(), L"HKEY_LOCAL_MACHINE\\Software\\Veltrand Works\\Lumenix 8 Path");

    // A neighbour value, then a neighbour key, keep the maker's key.
    record_product_path(installed_32);
    write_dword(open_key(registry_root::local_machine, maker_path), L"Neighbour", 1);
    EXPECT_TRUE(forget_product_path());
    EXPECT_EQ(stored_in(registry_root::local_machine), std::nullopt);
    EXPECT_TRUE(open_key(registry_root::local_machine, maker_path));
    record_product_path(installed_32);
    // With the neighbour value gone, the subkey created next is the only thing that can keep the
    // maker's key.
    delete_value(open_key(registry_root::local_machine, maker_path), L"Neighbour");
    create_key(registry_root::local_machine, std::wstring(maker_path) + L"\\Other Product");
    EXPECT_TRUE(forget_product_path());
    EXPECT_TRUE(open_key(registry_root::local_machine, maker_path));

    // Alone, it goes with the record; the 64-bit view is not touched.
    clear_records();
    store(registry_root::local_machine_64, {REG_SZ, installed_64});
    record_product_path(installed_32);
    // Stored a second time because recording the path has just removed the 64-bit record.
    // Forgetting must then leave this one alone.
    store(registry_root::local_machine_64, {REG_SZ, installed_64});
    EXPECT_TRUE(forget_product_path());
    EXPECT_FALSE(open_key(registry_root::local_machine, maker_path));
    EXPECT_EQ(stored_in(registry_root::local_machine_64), installed_64);
}

// The only test that asks for the cached answer: whatever the order of the
// tests, the first request happens here.
TEST_F(product_path, the_answer_of_the_first_request_is_kept) {
    // The record has to exist before the first request, since the answer given then lasts for the
    // rest of the process.
    record_product_path(installed_32);
    EXPECT_EQ(registered_product_path(), installed_32);
    record_product_path(installed_64);
    // The uncached search sees the new record at once, which shows that the older answer below
    // comes from the cache and not from a failed write.
    EXPECT_EQ(find_registered_product_path(product_code), installed_64);
    EXPECT_EQ(registered_product_path(), installed_32);
    clear_records();
    // Even with both records gone the first answer stands, so the cache is not checked against the
    // registry again.
    EXPECT_EQ(registered_product_path(), installed_32);
}
