/*
 * Copies whole registry keys into memory and writes them back. Reading goes depth first: a key's
 * values, then its sub-key names, then each sub-key through the same function. Both listings size
 * their buffers from limits_of and start over when something no longer fits. Writing empties the
 * target key first and then recreates the tree from the top down.
 */
#include "winsys/registry_tree.h"

#include <system_error>

namespace kiv {

namespace {

void check(LSTATUS status) {
    if (status != ERROR_SUCCESS) throw std::system_error(static_cast<int>(status), std::system_category());
}

struct key_limits {
    DWORD longest_subkey_name = 0;
    DWORD longest_value_name = 0;
    DWORD largest_value = 0;
};

// Name lengths come in characters without the terminating NUL, the value size in bytes; hence the
// + 1 for names in the callers.
key_limits limits_of(registry_key const& key) {
    key_limits limits;
    check(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, &limits.longest_subkey_name,
                           nullptr, nullptr, &limits.longest_value_name, &limits.largest_value, nullptr,
                           nullptr));
    return limits;
}

// The values in the registry's order. A value that grew between the size
// query and the read sends the whole listing round again.
std::vector<key_value> read_values(registry_key const& key) {
    for (;;) {
        key_limits const limits = limits_of(key);
        // Made anew in each round, so values listed before a restart do not appear twice.
        std::vector<key_value> values;
        std::wstring name(limits.longest_value_name + 1, L'\0');
        std::string data(limits.largest_value, '\0');
        LSTATUS status = ERROR_SUCCESS;
        for (DWORD index = 0;; ++index) {
            // Both lengths are capacities going in and actual lengths coming out, so they are set
            // again for each index; otherwise a short entry would shrink the room for the next.
            DWORD name_length = static_cast<DWORD>(name.size());
            DWORD type = 0;
            DWORD size = static_cast<DWORD>(data.size());
            status = RegEnumValueW(key.get(), index, name.data(), &name_length, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &size);
            if (status != ERROR_SUCCESS) break;
            values.push_back({name.substr(0, name_length), type, data.substr(0, size)});
        }
        if (status == ERROR_NO_MORE_ITEMS) return values;
        // ERROR_MORE_DATA falls through to the next round with fresh limits; any other error
        // throws.
        if (status != ERROR_MORE_DATA) check(status);
    }
}

std::vector<std::wstring> read_subkey_names(registry_key const& key) {
    for (;;) {
        std::vector<std::wstring> names;
        // Limits are taken again in each round, since a sub-key with a longer name may have been
        // added since the last.
        std::wstring name(limits_of(key).longest_subkey_name + 1, L'\0');
        LSTATUS status = ERROR_SUCCESS;
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(name.size());
            status = RegEnumKeyExW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) break;
            names.push_back(name.substr(0, length));
        }
        if (status == ERROR_NO_MORE_ITEMS) return names;
        if (status != ERROR_MORE_DATA) check(status);
    }
}

void write_tree(registry_key const& key, key_tree const& tree) {
    for (auto const& value : tree.values) {
        // The size is passed as a DWORD; a larger one would be cut by the cast and store only part
        // of the data.
        if (value.data.size() > MAXDWORD) check(ERROR_INVALID_PARAMETER);
        check(RegSetValueExW(key.get(), value.name.c_str(), 0, value.type,
                             reinterpret_cast<BYTE const*>(value.data.data()),
                             static_cast<DWORD>(value.data.size())));
    }
    // The temporary key stays open until the recursive call returns, so each level holds its
    // parent open while its own sub-keys are written.
    for (auto const& subkey : tree.subkeys) write_tree(create_subkey(key, subkey.name), subkey.content);
}

}  // namespace

key_tree read_key_tree(registry_key const& key) {
    key_tree tree;
    tree.values = read_values(key);
    // The names are complete before the first sub-key is opened, so changes made during the
    // recursion do not shift the enumeration's indexes.
    for (auto& name : read_subkey_names(key)) {
        registry_key const subkey = open_subkey(key, name);
        // A null key means the sub-key vanished after it was listed, and it is skipped.
        if (subkey) tree.subkeys.push_back({std::move(name), read_key_tree(subkey)});
    }
    return tree;
}

void replace_key_content(registry_key const& key, key_tree const& tree) {
    // Without a sub-key name, RegDeleteTreeW empties the key itself.
    check(RegDeleteTreeW(key.get(), nullptr));
    write_tree(key, tree);
}

bool delete_key_tree(registry_key const& parent, std::wstring const& name) {
    LSTATUS const status = RegDeleteTreeW(parent.get(), name.c_str());
    if (status == ERROR_FILE_NOT_FOUND) return false;
    check(status);
    return true;
}

}  // namespace kiv
