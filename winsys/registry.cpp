/*
 * Wraps the Windows registry calls in owned keys and typed reads and writes. The public functions
 * turn a root into a predefined key with its view, or take a parent key, and go through a few
 * local helpers that make the calls and convert failures to exceptions. Typed reads take two
 * steps: query_shape gets type and size, the rules in registry_rules judge them, and query_data
 * then fetches the bytes. Another program may change the value between the steps, so the reads
 * also check how much data really came.
 */
#include "winsys/registry.h"

#include "winsys/utf8_text.h"

#include <optional>
#include <string>
#include <system_error>

namespace kiv {

namespace {

[[noreturn]] void throw_registry_error(LSTATUS status) {
    throw std::system_error(static_cast<int>(status), std::system_category());
}

// A failure names the call and the key or value it was made for, so that a
// log can tell which of the registry's steps failed.
void check(LSTATUS status, char const* call, std::wstring const& name) {
    if (status == ERROR_SUCCESS) return;
    std::string what = call;
    // With an empty name, as for a default value or a query on the key itself, the text is the
    // call's name alone.
    if (!name.empty()) what += " \"" + wide_to_utf8(name) + "\"";
    throw std::system_error(static_cast<int>(status), std::system_category(), what);
}

struct root_key {
    HKEY key;
    REGSAM access;
};

// Only local_machine_64 names a view; the other two roots take the one Windows gives the process
// by default.
root_key root_key_of(registry_root root) {
    switch (root) {
    case registry_root::current_user:
        return {HKEY_CURRENT_USER, MAXIMUM_ALLOWED};
    case registry_root::local_machine:
        return {HKEY_LOCAL_MACHINE, MAXIMUM_ALLOWED};
    case registry_root::local_machine_64:
        return {HKEY_LOCAL_MACHINE, MAXIMUM_ALLOWED | KEY_WOW64_64KEY};
    }
    // Reached only with a number that is none of the enumerators; throwing here keeps the function
    // from ending without a result.
    throw_registry_error(ERROR_INVALID_PARAMETER);
}

// RegCreateKeyExW opens the key if it exists and otherwise creates it along with missing keys on
// the way, so a caller cannot tell the two outcomes apart.
registry_key create(HKEY parent, std::wstring const& path, REGSAM access) {
    HKEY key = nullptr;
    check(RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                          nullptr, &key, nullptr),
          "RegCreateKeyExW", path);
    return registry_key(key);
}

registry_key open(HKEY parent, std::wstring const& path, REGSAM access) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(parent, path.c_str(), 0, access, &key);
    // Only a missing key gives the null owner. Access denied, for one, goes on to check and
    // throws, so a caller never mistakes it for absence.
    if (status == ERROR_FILE_NOT_FOUND) return {};
    check(status, "RegOpenKeyExW", path);
    return registry_key(key);
}

// A data size as the registry functions take it; larger sizes would be cut.
DWORD data_size(std::size_t size) {
    if (size > MAXDWORD) throw_registry_error(ERROR_INVALID_PARAMETER);
    return static_cast<DWORD>(size);
}

void set_value(registry_key const& key, std::wstring const& name, DWORD type, void const* data,
               std::size_t size) {
    // data_size runs while the arguments are evaluated, so an oversized value throws before the
    // registry is touched.
    check(RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<BYTE const*>(data),
                         data_size(size)),
          "RegSetValueExW", name);
}

struct value_shape {
    DWORD type = 0;
    DWORD size = 0;
};

// The type and size of a value; nullopt when there is no such value.
std::optional<value_shape> query_shape(registry_key const& key, std::wstring const& name) {
    value_shape shape;
    // With a null data pointer the call succeeds and reports the size needed, without
    // ERROR_MORE_DATA.
    LSTATUS status =
        RegQueryValueExW(key.get(), name.c_str(), nullptr, &shape.type, nullptr, &shape.size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    check(status, "RegQueryValueExW", name);
    return shape;
}

// Reads at most `size` bytes of data; returns how many came.
DWORD query_data(registry_key const& key, std::wstring const& name, void* buffer, DWORD size) {
    // `size` goes in as the buffer's capacity and comes back as the bytes stored. A value that has
    // outgrown the buffer fails with ERROR_MORE_DATA, which check throws.
    check(RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr,
                           static_cast<BYTE*>(buffer), &size),
          "RegQueryValueExW", name);
    return size;
}

// The caller has already checked the size, but the value may have been replaced since: fewer bytes
// are caught here, more bytes by query_data.
template <class Integer>
Integer read_exact_integer(registry_key const& key, std::wstring const& name) {
    Integer value = 0;
    if (query_data(key, name, &value, sizeof value) != sizeof value)
        throw_registry_error(registry_error_invalid_data);
    return value;
}

}  // namespace

bool registry_views_are_separate() {
    // Asked once and kept, since the answer cannot change while the process runs. A failed query
    // counts as one shared view.
    static bool const separate = [] {
        BOOL wow64 = FALSE;
        return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    }();
    return separate;
}

void registry_key_traits::free(HKEY key) noexcept {
    RegCloseKey(key);
}

registry_key create_key(registry_root root, std::wstring const& path) {
    root_key const top = root_key_of(root);
    return create(top.key, path, top.access);
}

registry_key create_subkey(registry_key const& parent, std::wstring const& path) {
    return create(parent.get(), path, MAXIMUM_ALLOWED);
}

registry_key open_key(registry_root root, std::wstring const& path) {
    root_key const top = root_key_of(root);
    return open(top.key, path, top.access);
}

registry_key open_subkey(registry_key const& parent, std::wstring const& path) {
    return open(parent.get(), path, MAXIMUM_ALLOWED);
}

void write_binary(registry_key const& key, std::wstring const& name, void const* bytes,
                  std::size_t size) {
    set_value(key, name, REG_BINARY, bytes, size);
}

void write_dword(registry_key const& key, std::wstring const& name, std::uint32_t value) {
    set_value(key, name, REG_DWORD, &value, sizeof value);
}

void write_string(registry_key const& key, std::wstring const& name, wchar_t const* text,
                  std::size_t length) {
    // `length` is ignored for a null text, and the value gets no NUL either; read_string takes
    // such a value as the empty string.
    if (!text) return set_value(key, name, REG_SZ, nullptr, 0);
    // A copy ends with its NUL even when the caller's text goes on after
    // `length` units.
    std::wstring const terminated(text, length);
    // The size is in bytes and includes the NUL: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    set_value(key, name, REG_SZ, terminated.c_str(), (length + 1) * sizeof(wchar_t));
}

void write_string(registry_key const& key, std::wstring const& name, std::wstring const& text) {
    write_string(key, name, text.c_str(), text.size());
}

registry_integer read_integer(registry_key const& key, std::wstring const& name) {
    auto const shape = query_shape(key, name);
    if (!shape) return {};
    std::uint32_t const expected_size = registry_integer_size(shape->type);
    // Size 0 marks a type that is no integer, so a REG_SZ reads as absent, while a REG_DWORD of 2
    // bytes gets past this line and throws at the next.
    if (expected_size == 0) return {};
    if (shape->size != expected_size) throw_registry_error(registry_error_invalid_data);
    if (shape->type == REG_DWORD)
        return {registry_integer::dword, read_exact_integer<std::uint32_t>(key, name)};
    return {registry_integer::qword, read_exact_integer<std::uint64_t>(key, name)};
}

// `out` is written only on success; an absent value or an exception leaves it alone.
bool read_int32(registry_key const& key, std::wstring const& name, std::int32_t& out) {
    auto const value = registry_int32(read_integer(key, name));
    if (!value) return false;
    out = *value;
    return true;
}

bool read_binary(registry_key const& key, std::wstring const& name, void* buffer,
                 std::size_t size) {
    auto const shape = query_shape(key, name);
    // The exact match also guarantees that the size passed to query_data below fits the caller's
    // buffer. A value that grows after this check makes query_data throw instead of giving false.
    if (!shape || shape->type != REG_BINARY || shape->size != size) return false;
    // A value that shrank in between does not fill the buffer.
    return query_data(key, name, buffer, shape->size) == size;
}

bool read_string(registry_key const& key, std::wstring const& name, std::wstring& out) {
    auto const shape = query_shape(key, name);
    if (!shape) return false;
    switch (registry_string_shape_of(shape->type, shape->size)) {
    case registry_string_shape::not_a_string:
        return false;
    case registry_string_shape::empty:
        out.clear();
        return true;
    case registry_string_shape::needs_data:
        break;
    }
    // The size is even and not 0 here, as the shape rule has sorted out the rest; 6 bytes give 3
    // units.
    std::wstring units(shape->size / sizeof(wchar_t), L'\0');
    DWORD const size = query_data(key, name, units.data(), shape->size);
    // Cut to what really came. If the value shrank, the zeros the buffer was filled with would
    // otherwise pass for its terminating NUL.
    units.resize(size / sizeof(wchar_t));
    auto text = registry_string_from_units(units);
    if (!text) return false;
    out = std::move(*text);
    return true;
}

bool delete_value(registry_key const& key, std::wstring const& name) {
    LSTATUS status = RegDeleteValueW(key.get(), name.c_str());
    // Absence is the one failure reported as false, so deleting a value twice is harmless;
    // anything else throws.
    if (status == ERROR_FILE_NOT_FOUND) return false;
    check(status, "RegDeleteValueW", name);
    return true;
}

bool delete_tree(registry_key const& parent, std::wstring const& name) {
    LSTATUS status = RegDeleteTreeW(parent.get(), name.c_str());
    if (status == ERROR_FILE_NOT_FOUND) return false;
    check(status, "RegDeleteTreeW", name);
    return true;
}

// Asks for the two counts alone, so nothing is enumerated; the answer holds only for the moment of
// the call.
bool is_empty_key(registry_key const& key) {
    DWORD subkeys = 0;
    DWORD values = 0;
    check(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                           nullptr, nullptr, nullptr),
          "RegQueryInfoKeyW", L"");
    return subkeys == 0 && values == 0;
}

}  // namespace kiv
