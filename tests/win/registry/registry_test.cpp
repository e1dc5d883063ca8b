// The registry helpers against Wine's registry: values of every type and
// size written directly with the Windows functions, then read through the
// helpers.
#include "winsys/registry.h"
#include "winsys/trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using namespace kiv;

namespace {

// The fixture deletes this whole tree before and after each of its tests, so nothing that has to
// last may be kept below it.
std::wstring const scratch_path = L"Software\\Lumenix registry tests";

// The size counts bytes, not elements: the eight bytes of a 64-bit 1 become 1 and seven zeros. The
// result is a copy, so the source may be a temporary or a local.
std::vector<BYTE> bytes_of(void const* data, std::size_t size) {
    auto const* first = static_cast<BYTE const*>(data);
    return std::vector<BYTE>(first, first + size);
}

// The view's own length decides, so a terminating NUL is stored only when the view contains one:
// L"abc"sv gives 6 bytes, L"abc\0"sv gives 8. A literal without the sv suffix would be measured up
// to its first NUL and lose what follows.
std::vector<BYTE> bytes_of(std::wstring_view units) {
    return bytes_of(units.data(), units.size() * sizeof(wchar_t));
}

// A value stored exactly as given, whatever its type says.
void put_raw(registry_key const& key, std::wstring const& name, DWORD type,
             std::vector<BYTE> const& data) {
    // The size comes from the vector and not from the type, which is how a REG_DWORD of 2 bytes
    // gets into the registry. A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(RegSetValueExW(key.get(), name.c_str(), 0, type, data.data(),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

// What the registry holds under a name, with no check that the size suits the type.
struct raw_value {
    DWORD type = 0;
    std::vector<BYTE> data;
};

raw_value get_raw(registry_key const& key, std::wstring const& name) {
    raw_value value;
    DWORD size = 0;
    // Called without a buffer, the function reports the type and the size in bytes; the second
    // call then fills a buffer of exactly that size.
    EXPECT_EQ(RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size),
              ERROR_SUCCESS);
    value.data.resize(size);
    EXPECT_EQ(RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, value.data.data(), &size),
              ERROR_SUCCESS);
    return value;
}

// The Windows error code of what `operation` throws; 0 when it throws
// nothing. Any other exception fails the test.
template <class Operation>
int thrown_code(Operation operation) {
    try {
        operation();
    } catch (std::system_error const& error) {
        // The number means a Windows error only in this category; the same number from another
        // category would otherwise pass for the expected code.
        EXPECT_EQ(error.code().category(), std::system_category());
        return error.code().value();
    }
    // Rows that expect no exception compare with this 0, so it must not be a code that an expected
    // failure can have.
    return 0;
}

// Gives each test an empty key of its own, open in `scratch`, and removes it with everything below
// it afterwards.
class registry_helpers : public testing::Test {
protected:
    void SetUp() override {
        // Clears what an interrupted run may have left. The result is ignored because the key is
        // normally absent. It has to come before create_key, which would open an existing key with
        // its old values still in it.
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch_path.c_str());
        scratch = create_key(registry_root::current_user, scratch_path);
        ASSERT_TRUE(scratch);
    }
    void TearDown() override {
        // The handle is closed first, because Windows keeps a deleted key alive until its last
        // handle is closed.
        scratch.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch_path.c_str());
    }
    registry_key scratch;
};

}  // namespace

// A string is accepted as REG_SZ or REG_EXPAND_SZ when it has no bytes at all, or whole units with
// a NUL at the end. Exactly one NUL is then taken off. Anything else gives false without an
// exception and leaves the output as it was.
TEST_F(registry_helpers, strings_by_type_size_and_terminating_nul) {
    using namespace std::string_view_literals;
    struct case_row {
        char const* what;
        DWORD type;
        std::vector<BYTE> data;
        std::optional<std::wstring> expected;  // nullopt: false
    };
    // Four units are 8 bytes; without the last one 7 remain, so the final NUL is cut in half.
    std::vector<BYTE> abc_odd = bytes_of(L"abc\0"sv);
    abc_odd.pop_back();
    // The rows share one value name, each replacing the row before. Expected texts with a NUL
    // inside are built from a view, since a plain literal would end at that NUL: "ab" with two
    // NULs must come back as three units, not two.
    case_row const rows[] = {
        {"terminated", REG_SZ, bytes_of(L"Lumenix\0"sv), L"Lumenix"},
        {"only a NUL", REG_SZ, bytes_of(L"\0"sv), L""},
        {"0 bytes", REG_SZ, {}, L""},
        {"without its NUL", REG_SZ, bytes_of(L"abc"sv), std::nullopt},
        {"odd size", REG_SZ, abc_odd, std::nullopt},
        {"one byte", REG_SZ, {0}, std::nullopt},
        {"inner NUL stays", REG_SZ, bytes_of(L"a\0b\0"sv), std::wstring(L"a\0b"sv)},
        {"two final NULs", REG_SZ, bytes_of(L"ab\0\0"sv), std::wstring(L"ab\0"sv)},
        {"expand string, not expanded", REG_EXPAND_SZ, bytes_of(L"%TEMP%\\x\0"sv), L"%TEMP%\\x"},
        {"expand string, 0 bytes", REG_EXPAND_SZ, {}, L""},
        {"binary", REG_BINARY, bytes_of(L"abc\0"sv), std::nullopt},
        {"dword", REG_DWORD, {1, 0, 0, 0}, std::nullopt},
        {"multi string", REG_MULTI_SZ, bytes_of(L"abc\0\0"sv), std::nullopt},
        {"none", REG_NONE, bytes_of(L"abc\0"sv), std::nullopt},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        put_raw(scratch, L"value", row.type, row.data);
        // A text that no row expects tells an untouched output from an emptied one: the row with 0
        // bytes must clear it, the binary row must not.
        std::wstring out = L"left alone";
        bool const found = read_string(scratch, L"value", out);
        EXPECT_EQ(found, row.expected.has_value());
        EXPECT_EQ(out, row.expected.value_or(L"left alone"));
    }
}

// Absence is reported by the return value alone: false, the kind `absent`, or a key that tests as
// false. An exception from one of these calls would fail the test.
TEST_F(registry_helpers, a_missing_value_or_key_is_no_error) {
    std::wstring out = L"left alone";
    // A starting value other than 0 shows whether a failed read writes to its output.
    std::int32_t number = 7;
    BYTE buffer[4] = {};
    EXPECT_FALSE(read_string(scratch, L"missing", out));
    EXPECT_EQ(out, L"left alone");
    EXPECT_EQ(read_integer(scratch, L"missing").kind, registry_integer::absent);
    EXPECT_FALSE(read_int32(scratch, L"missing", number));
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(read_binary(scratch, L"missing", buffer, sizeof buffer));
    EXPECT_FALSE(delete_value(scratch, L"missing"));

    // Here the parent is missing as well as the last key; both cases must count as not found.
    EXPECT_FALSE(open_key(registry_root::current_user, scratch_path + L"\\missing\\deeper"));
    EXPECT_FALSE(open_subkey(scratch, L"missing"));
    // The same absence is checked in both views of the machine's root, which are opened
    // separately.
    EXPECT_FALSE(open_key(registry_root::local_machine, L"Software\\Lumenix missing key"));
    EXPECT_FALSE(open_key(registry_root::local_machine_64, L"Software\\Lumenix missing key"));
}

// Neither "one" nor "two" exists yet, so a single create_key call has to make both levels.
TEST_F(registry_helpers, create_makes_what_open_did_not_find) {
    std::wstring const path = scratch_path + L"\\one\\two";
    ASSERT_FALSE(open_key(registry_root::current_user, path));
    {
        // The inner block closes this handle before the path is opened again, so the value is
        // found through a new handle and not through the one that wrote it.
        registry_key const created = create_key(registry_root::current_user, path);
        ASSERT_TRUE(created);
        // The value serves as a mark: whoever finds it later has reached this same key.
        write_dword(created, L"mark", 5);
    }
    registry_key const opened = open_key(registry_root::current_user, path);
    ASSERT_TRUE(opened);
    std::int32_t mark = 0;
    EXPECT_TRUE(read_int32(opened, L"mark", mark));
    EXPECT_EQ(mark, 5);

    // Below an open key, creating an existing key opens it.
    registry_key const child = create_subkey(scratch, L"one");
    // Finding "two" below it shows that the existing key was opened and not replaced by an empty
    // one.
    ASSERT_TRUE(child);
    registry_key const grandchild = open_subkey(child, L"two");
    ASSERT_TRUE(grandchild);
    EXPECT_TRUE(read_int32(grandchild, L"mark", mark));
}

// read_integer returns the stored bits with their kind, while read_int32 also demands that the
// number fits 32 signed bits. For both, a size that does not suit an integer type is an error, but
// a value of another type is merely not an integer.
TEST_F(registry_helpers, integers_by_type_and_size) {
    struct case_row {
        char const* what;
        DWORD type;
        std::vector<BYTE> data;
        int integer_error;  // the code read_integer throws, 0: none
        // Compared only in rows without an error; beside an error code it is just a filler.
        registry_integer integer;
        int int32_error;  // the code read_int32 throws, 0: none
        std::optional<std::int32_t> int32;
    };
    using enum registry_integer::kind_type;
    // Copies the number as it lies in memory, which is little-endian on Windows, the order in
    // which REG_QWORD is stored.
    auto const le64 = [](std::uint64_t value) { return bytes_of(&value, sizeof value); };
    // Code 13 is ERROR_INVALID_DATA. A dword keeps its bits, so 0xFFFFFFFF reads as -1. A qword is
    // taken as a signed 64-bit number and must lie in range: 0xFFFFFFFF80000000 is -2^31 and just
    // fits, whereas 0x80000000 is 2^31, one more than the largest int32, and throws.
    case_row const rows[] = {
        {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, 0, {dword, 0x12345678}, 0, 0x12345678},
        {"dword -1", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, 0, {dword, 0xFFFFFFFF}, 0, -1},
        {"dword of 2 bytes", REG_DWORD, {1, 0}, 13, {}, 13, std::nullopt},
        {"dword of 8 bytes", REG_DWORD, le64(1), 13, {}, 13, std::nullopt},
        {"dword of 0 bytes", REG_DWORD, {}, 13, {}, 13, std::nullopt},
        {"qword in range", REG_QWORD, le64(0x7FFFFFFF), 0, {qword, 0x7FFFFFFF}, 0, 0x7FFFFFFF},
        {"qword -1", REG_QWORD, le64(~0ull), 0, {qword, ~0ull}, 0, -1},
        {"qword lowest", REG_QWORD, le64(0xFFFFFFFF80000000), 0, {qword, 0xFFFFFFFF80000000}, 0,
         INT32_MIN},
        {"qword 2^32", REG_QWORD, le64(0x100000000), 0, {qword, 0x100000000}, 13, std::nullopt},
        {"qword 2^31", REG_QWORD, le64(0x80000000), 0, {qword, 0x80000000}, 13, std::nullopt},
        {"qword of 4 bytes", REG_QWORD, {1, 0, 0, 0}, 13, {}, 13, std::nullopt},
        {"string", REG_SZ, bytes_of(L"12\0", 6), 0, {}, 0, std::nullopt},
        {"binary of 4 bytes", REG_BINARY, {1, 0, 0, 0}, 0, {}, 0, std::nullopt},
        {"big-endian dword", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, 0, {}, 0, std::nullopt},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        put_raw(scratch, L"value", row.type, row.data);
        // No row expects this number, so a row without an error passes only if read_integer's
        // result was really assigned.
        registry_integer integer{qword, 0xBAD};
        EXPECT_EQ(thrown_code([&] { integer = read_integer(scratch, L"value"); }), row.integer_error);
        if (row.integer_error == 0) {
            EXPECT_EQ(integer.kind, row.integer.kind);
            EXPECT_EQ(integer.value, row.integer.value);
        }
        std::int32_t number = 7;
        bool found = false;
        // When the call throws, the assignment to `found` does not happen and it stays false. The
        // two checks below therefore hold for throwing rows too, and show that `number` is still 7
        // after an exception.
        EXPECT_EQ(thrown_code([&] { found = read_int32(scratch, L"value", number); }), row.int32_error);
        EXPECT_EQ(found, row.int32.has_value());
        EXPECT_EQ(number, row.int32.value_or(7));
    }
}

// Both conditions are needed: 8 bytes of a string or a qword are refused for their type, 7 or 9
// bytes of binary for their size. A mismatch gives false, not an exception.
TEST_F(registry_helpers, binary_needs_its_type_and_exact_size) {
    struct case_row {
        char const* what;
        DWORD type;
        std::vector<BYTE> data;
        bool found;
    };
    std::vector<BYTE> const eight = {1, 2, 3, 4, 5, 6, 7, 8};
    case_row const rows[] = {
        {"8 bytes", REG_BINARY, eight, true},
        {"7 bytes", REG_BINARY, {1, 2, 3, 4, 5, 6, 7}, false},
        {"9 bytes", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"string of 8 bytes", REG_SZ, bytes_of(L"abc\0", 8), false},
        {"qword", REG_QWORD, eight, false},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        put_raw(scratch, L"value", row.type, row.data);
        BYTE buffer[8] = {};
        EXPECT_EQ(read_binary(scratch, L"value", buffer, sizeof buffer), row.found);
        // The contents are compared only after success; the test promises nothing about the buffer
        // after a refusal.
        if (row.found) {
            EXPECT_EQ(bytes_of(buffer, sizeof buffer), row.data);
        }
    }
}

TEST_F(registry_helpers, writes_store_the_exact_types_and_bytes) {
    using namespace std::string_view_literals;
    std::uint8_t const window_size[8] = {0x20, 3, 0, 0, 0x58, 2, 0, 0};
    write_binary(scratch, L"binary", window_size, sizeof window_size);
    write_dword(scratch, L"dword", 0xCAFEF00D);
    // The length counts wide characters without the terminating NUL, which the helper adds: 7
    // characters are stored as 16 bytes.
    write_string(scratch, L"string", L"Lumenix", 7);
    write_string(scratch, L"empty", L"", 0);
    // A null text stores no bytes at all, whereas a text with length 0 stores a lone NUL of 2
    // bytes. The rows below keep the two apart, though read_string gives an empty text for both.
    write_string(scratch, L"null", nullptr, 0);
    // Only `length` units, then a NUL, whatever the text holds after them.
    write_string(scratch, L"prefix", L"abcdef", 3);
    // This overload goes by the string's own size, so the NUL inside is kept: three characters and
    // the terminator make 8 bytes.
    write_string(scratch, L"from string", std::wstring(L"x\0y"sv));
    write_string(scratch, L"", std::wstring(L"default value"));

    struct case_row {
        wchar_t const* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::uint32_t const dword = 0xCAFEF00D;
    case_row const rows[] = {
        {L"binary", REG_BINARY, bytes_of(window_size, sizeof window_size)},
        {L"dword", REG_DWORD, bytes_of(&dword, 4)},
        {L"string", REG_SZ, bytes_of(L"Lumenix\0"sv)},
        {L"empty", REG_SZ, bytes_of(L"\0"sv)},
        {L"null", REG_SZ, {}},
        {L"prefix", REG_SZ, bytes_of(L"abc\0"sv)},
        {L"from string", REG_SZ, bytes_of(L"x\0y\0"sv)},
        {L"", REG_SZ, bytes_of(L"default value\0"sv)},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(testing::Message() << "value \"" << row.name << '"');
        // Read with the Windows function and not with read_string, so that a mistake shared by the
        // writing and reading helpers cannot hide itself.
        raw_value const stored = get_raw(scratch, row.name);
        EXPECT_EQ(stored.type, row.type);
        EXPECT_EQ(stored.data, row.data);
    }

    // And they read back.
    std::wstring text;
    EXPECT_TRUE(read_string(scratch, L"empty", text));
    EXPECT_EQ(text, L"");
    // The text is empty from the read before; filling it first shows that reading a value of 0
    // bytes clears it.
    text = L"x";
    EXPECT_TRUE(read_string(scratch, L"null", text));
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(read_string(scratch, L"string", text));
    EXPECT_EQ(text, L"Lumenix");
    EXPECT_TRUE(read_string(scratch, L"", text));
    EXPECT_EQ(text, L"default value");
    std::int32_t number = 0;
    EXPECT_TRUE(read_int32(scratch, L"dword", number));
    // The top bit is set, so the number comes back negative; the cast restores the bits for
    // comparison.
    EXPECT_EQ(static_cast<std::uint32_t>(number), 0xCAFEF00Du);
    // Deleting reports true because the value was there; the next read then finds it absent.
    EXPECT_TRUE(delete_value(scratch, L"dword"));
    EXPECT_FALSE(read_int32(scratch, L"dword", number));
}

TEST_F(registry_helpers, other_errors_throw_their_windows_code) {
    // A key opened for reading only cannot take values. (Wine lets it take
    // sub-keys.)
    HKEY read_only = nullptr;
    // Opened directly with KEY_READ, which does not include the right to set values, so the writes
    // below must be denied.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, scratch_path.c_str(), 0, KEY_READ, &read_only),
              ERROR_SUCCESS);
    registry_key const reader(read_only);
    EXPECT_EQ(thrown_code([&] { write_dword(reader, L"x", 1); }), ERROR_ACCESS_DENIED);
    EXPECT_EQ(thrown_code([&] { write_string(reader, L"x", L"y", 1); }), ERROR_ACCESS_DENIED);

    // A null key is a bad handle, for reads and writes alike.
    registry_key const none;
    std::wstring text;
    std::int32_t number = 0;
    BYTE buffer[4];
    EXPECT_EQ(thrown_code([&] { read_string(none, L"x", text); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(thrown_code([&] { read_integer(none, L"x"); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(thrown_code([&] { read_int32(none, L"x", number); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(thrown_code([&] { read_binary(none, L"x", buffer, 4); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(thrown_code([&] { write_dword(none, L"x", 1); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(thrown_code([&] { open_subkey(none, L"x"); }), ERROR_INVALID_HANDLE);
    EXPECT_EQ(thrown_code([&] { delete_value(none, L"x"); }), ERROR_INVALID_HANDLE);
}

TEST_F(registry_helpers, a_key_moves_and_closes_once) {
    registry_key first = open_key(registry_root::current_user, scratch_path);
    ASSERT_TRUE(first);
    // Kept for comparison: a move has to pass on this very handle, not a duplicate of it.
    HKEY const handle = first.get();
    registry_key second = std::move(first);
    // Looking at the moved-from key is intended. It must be null, or two objects would hold one
    // handle and close it twice.
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), handle);
    registry_key third;
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(third.get(), handle);
    // Writing through the key proves that the handle is still open after both moves.
    write_dword(third, L"moved", 1);
    third.reset();
    EXPECT_FALSE(third);
}

// The path is the same for both roots, so only the view decides which key is reached. The test
// writes below HKEY_LOCAL_MACHINE and needs the rights for that.
TEST(registry_views, the_32_and_64_bit_views_are_different_keys) {
    std::wstring const path = L"Software\\Lumenix view test";
    {
        registry_key const key_32 = create_key(registry_root::local_machine, path);
        write_string(key_32, L"view", std::wstring(L"32"));
        // A sub-key stays in the view of its parent.
        create_subkey(key_32, L"only in 32");
    }
    // This check belongs before the 64-bit key is created: at this point only the 32-bit one has
    // been made, and it must not show in the other view.
    EXPECT_FALSE(open_key(registry_root::local_machine_64, path));
    {
        registry_key const key_64 = create_key(registry_root::local_machine_64, path);
        write_string(key_64, L"view", std::wstring(L"64"));
        create_subkey(key_64, L"only in 64");
    }
    // For each view, the text stored in it, the sub-key it must have and the one that must be
    // visible only from the other side.
    struct case_row {
        registry_root root;
        wchar_t const* view;
        wchar_t const* own_subkey;
        wchar_t const* other_subkey;
    };
    case_row const rows[] = {
        {registry_root::local_machine, L"32", L"only in 32", L"only in 64"},
        {registry_root::local_machine_64, L"64", L"only in 64", L"only in 32"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(testing::Message() << "view " << static_cast<int>(row.root));
        registry_key const key = open_key(row.root, path);
        ASSERT_TRUE(key);
        std::wstring view;
        EXPECT_TRUE(read_string(key, L"view", view));
        EXPECT_EQ(view, row.view);
        // Both ways down are tried: from the open key, which must hand on its view, and by the
        // full path from the root.
        EXPECT_TRUE(open_subkey(key, row.own_subkey));
        EXPECT_FALSE(open_subkey(key, row.other_subkey));
        EXPECT_TRUE(open_key(row.root, path + L"\\" + row.own_subkey));
        EXPECT_FALSE(open_key(row.root, path + L"\\" + row.other_subkey));
    }
    // The 32-bit view is Windows' redirected copy below Wow6432Node.
    HKEY redirected = nullptr;
    // KEY_WOW64_64KEY selects the 64-bit view even in a 32-bit process, so the path with
    // Wow6432Node is taken literally.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\Lumenix view test", 0,
                            KEY_READ | KEY_WOW64_64KEY, &redirected),
              ERROR_SUCCESS);
    registry_key const redirected_key(redirected);
    EXPECT_TRUE(open_subkey(redirected_key, L"only in 32"));
}

TEST(registry_views, current_user_is_not_the_machine) {
    std::wstring const path = L"Software\\Lumenix root test";
    // The returned key is dropped at once; the key in the registry stays until it is deleted
    // below.
    create_key(registry_root::current_user, path);
    EXPECT_TRUE(open_key(registry_root::current_user, path));
    EXPECT_FALSE(open_key(registry_root::local_machine, path));
    EXPECT_FALSE(open_key(registry_root::local_machine_64, path));
    // This test has no fixture to clean up after it. RegDeleteKeyW suffices because the key has no
    // sub-keys.
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

// A failure says which call failed on which key or value, for the log.
TEST_F(registry_helpers, a_failure_names_its_call_and_its_key) {
    registry_key const none;
    try {
        write_dword(none, L"Größe", 1);
        // Without this line a call that throws nothing would let the test pass unchecked.
        ADD_FAILURE() << "no failure";
    } catch (std::system_error const& error) {
        // rfind from position 0 that returns 0 means "starts with", so text may follow. Error 6 is
        // ERROR_INVALID_HANDLE, caused by the null key; the accented name must survive the
        // conversion to the wide text.
        EXPECT_EQ(kiv::failure_text(error).rfind(L"RegSetValueExW \"Größe\": error 6 (0x00000006)", 0), 0u)
            << error.what();
    }
}
