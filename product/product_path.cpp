#include "product/product_path.h"

#include "product/product.h"
#include "text/product_identity.h"
#include "winsys/registry.h"

#include <exception>
#include <system_error>
#include <vector>

namespace kiv {

namespace {

// A path where a file or a folder exists; a path that cannot be asked about
// (access denied, unreachable network path) counts as missing.
bool something_exists_at(std::wstring const& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

saved_value read_raw_value(registry_root view, std::wstring const& name) {
    saved_value saved;
    registry_key const key = open_key(view, maker_key_path);
    if (!key) return saved;
    DWORD type = 0, size = 0;
    LSTATUS status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return saved;
    if (status != ERROR_SUCCESS) throw std::system_error(status, std::system_category());
    saved.data.resize(size);
    status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, saved.data.data(), &size);
    if (status != ERROR_SUCCESS) throw std::system_error(status, std::system_category());
    saved.data.resize(size);
    saved.present = true;
    saved.type = type;
    return saved;
}

// Writes or deletes the value; a maker's key left empty goes with it.
void write_raw_value(registry_root view, std::wstring const& name, saved_value const& saved) {
    if (!saved.present) {
        if (registry_key const key = open_key(view, maker_key_path)) {
            delete_value(key, name);
            if (is_empty_key(key))
                if (registry_key const software = open_key(view, L"Software"))
                    delete_tree(software, L"" LUMENIX_MAKER_NAME);
        }
        return;
    }
    registry_key const key = create_key(view, maker_key_path);
    LSTATUS const status = RegSetValueExW(key.get(), name.c_str(), 0, saved.type, saved.data.data(),
                                          static_cast<DWORD>(saved.data.size()));
    if (status != ERROR_SUCCESS) throw std::system_error(status, std::system_category());
}

}  // namespace

saved_product_path save_product_path() {
    std::wstring const name = product_path_value_name(product_code);
    saved_product_path saved;
    saved.view_32 = read_raw_value(registry_root::local_machine, name);
    if (registry_views_are_separate()) saved.view_64 = read_raw_value(registry_root::local_machine_64, name);
    return saved;
}

void restore_product_path(saved_product_path const& saved) {
    std::wstring const name = product_path_value_name(product_code);
    write_raw_value(registry_root::local_machine, name, saved.view_32);
    if (registry_views_are_separate()) write_raw_value(registry_root::local_machine_64, name, saved.view_64);
}

void record_product_path(std::wstring const& path) {
    std::wstring const name = product_path_value_name(product_code);
    registry_key const key = create_key(registry_root::local_machine, maker_key_path);
    // The record as it was, put back when the step after the write fails.
    DWORD type = 0, size = 0;
    LSTATUS const found = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> earlier(size);
    bool const had = found == ERROR_SUCCESS &&
                     RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, earlier.data(), &size) == ERROR_SUCCESS;
    if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) throw std::system_error(found, std::system_category());
    // The new record first: a failure after it can be undone, a lost old
    // record could not.
    write_string(key, name, path);
    // On 32-bit Windows both views are this one key: deleting from the
    // other would delete the new record.
    if (!registry_views_are_separate()) return;
    try {
        if (registry_key const key_64 = open_key(registry_root::local_machine_64, maker_key_path))
            delete_value(key_64, name);
    } catch (std::system_error const&) {
        if (had) RegSetValueExW(key.get(), name.c_str(), 0, type, earlier.data(), size);
        else RegDeleteValueW(key.get(), name.c_str());
        throw;
    }
}

bool forget_product_path() {
    registry_key const key = open_key(registry_root::local_machine, maker_key_path);
    if (!key) return false;
    bool const found = delete_value(key, product_path_value_name(product_code));
    if (is_empty_key(key)) {
        registry_key const software = open_key(registry_root::local_machine, L"Software");
        if (software) delete_tree(software, L"" LUMENIX_MAKER_NAME);
    }
    return found;
}

std::wstring find_registered_product_path(int code) {
    try {
        std::wstring const name = product_path_value_name(code);
        for (registry_root view : {registry_root::local_machine, registry_root::local_machine_64}) {
            registry_key const key = open_key(view, maker_key_path);
            std::wstring path;
            if (key && read_string(key, name, path) && something_exists_at(path)) return path;
        }
    } catch (std::exception const&) {
        // A registry error or an unknown product: nothing is recorded.
    }
    return {};
}

std::wstring registered_product_path() {
    static std::wstring const path = find_registered_product_path(product_code);
    return path;
}

}  // namespace kiv
