// Registry keys and typed values under the roots and views the installer uses.
//
// A missing key or value is an ordinary outcome: a null key, false or an
// absent integer. Every other registry error throws std::system_error with the
// Windows code in the system category.
#pragma once

#include "winsys/owner.h"
#include "winsys/registry_rules.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

// Where a key is opened or created from the top. The installer is a 32-bit
// program: on 64-bit Windows `local_machine` is the 32-bit view of
// HKEY_LOCAL_MACHINE and `local_machine_64` the 64-bit one.
enum class registry_root {
    current_user,
    local_machine,
    local_machine_64,
};

// Owns one open key handle, possibly null.
struct registry_key_traits {
    using handle_type = HKEY;
    static constexpr HKEY empty = nullptr;
    static bool valid(HKEY key) noexcept { return key != nullptr; }
    static void free(HKEY key) noexcept;
};

using registry_key = owner<registry_key_traits>;

// True when `local_machine` and `local_machine_64` are two keys: a 32-bit
// program on 64-bit Windows. On 32-bit Windows they are one.
bool registry_views_are_separate();

// Keys are always asked for with MAXIMUM_ALLOWED; a sub-key is in the view of
// its parent. The create functions throw on every error; the open functions
// give a null key when the path does not exist.
registry_key create_key(registry_root root, std::wstring const& path);
registry_key create_subkey(registry_key const& parent, std::wstring const& path);
registry_key open_key(registry_root root, std::wstring const& path);
registry_key open_subkey(registry_key const& parent, std::wstring const& path);

// An empty value name stands for the key's default value.
void write_binary(registry_key const& key, std::wstring const& name, void const* bytes,
                  std::size_t size);
void write_dword(registry_key const& key, std::wstring const& name, std::uint32_t value);
// REG_SZ: the `length` units of `text` and a terminating NUL. A null `text`
// writes a value of 0 bytes.
void write_string(registry_key const& key, std::wstring const& name, wchar_t const* text,
                  std::size_t length);
void write_string(registry_key const& key, std::wstring const& name, std::wstring const& text);

// A REG_DWORD of 4 bytes or a REG_QWORD of 8; absent for any other type. An
// integer type with another size throws ERROR_INVALID_DATA.
registry_integer read_integer(registry_key const& key, std::wstring const& name);
// read_integer narrowed to 32 bits; a QWORD that does not fit throws
// ERROR_INVALID_DATA.
bool read_int32(registry_key const& key, std::wstring const& name, std::int32_t& out);
// True only for a REG_BINARY of exactly `size` bytes, then in `buffer`.
bool read_binary(registry_key const& key, std::wstring const& name, void* buffer,
                 std::size_t size);
// A REG_SZ or REG_EXPAND_SZ (not expanded) that ends with its NUL, without
// that NUL; a value of 0 bytes is the empty string. Otherwise false, and
// `out` is left as it was.
bool read_string(registry_key const& key, std::wstring const& name, std::wstring& out);

// False when there was no such value.
bool delete_value(registry_key const& key, std::wstring const& name);

// Deletes the sub-key `name` of `parent` with all its sub-keys and values
// (RegDeleteTreeW); false when there was no such key.
bool delete_tree(registry_key const& parent, std::wstring const& name);

// True when the key holds neither values nor sub-keys.
bool is_empty_key(registry_key const& key);

}  // namespace kiv
