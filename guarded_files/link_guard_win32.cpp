#include "guarded_files/link_guard.h"

#include "winsys/advapi32.h"
#include "winsys/kernel_handle.h"
#include "guarded_files/object_handle.h"
#include "winsys/well_known_sid.h"
#include "winsys/wine.h"

#include <windows.h>

namespace kiv {

struct folder_chain::held {
    std::vector<kernel_handle> folders;
    std::wstring innermost;  // the path of the last of them
};

folder_chain::folder_chain(std::wstring const& base, std::wstring const& folder) : held_(std::make_unique<held>()) {
    for (std::wstring const& element : guarded_elements(base, folder)) {
        if (probe_path(element).link) throw_link_refused("link on the way", element);
        // Without FILE_SHARE_DELETE: nobody can rename or delete the folder
        // while it is held. Below the first, each is opened relative to the
        // one above it, so that no name above is resolved again.
        HANDLE const above = held_->folders.empty() ? nullptr : held_->folders.back().get();
        kernel_handle handle =
            open_as_itself_in(above, element, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (!handle) {
            DWORD const code = GetLastError();
            if (is_missing_error(code)) break;  // gone meanwhile: nothing below it exists
            throw_file_error("cannot hold folder", element, code);
        }
        if (is_link(handle.get())) throw_link_refused("link on the way", element);
        held_->folders.push_back(std::move(handle));
        held_->innermost = element;
    }
}

void* folder_chain::held_folder(std::wstring const& folder) const {
    if (!held_ || held_->folders.empty()) return nullptr;
    std::wstring const wanted = normal_absolute_path(folder);
    if (wanted.empty() || !is_inside(held_->innermost, wanted) || !is_inside(wanted, held_->innermost)) return nullptr;
    return held_->folders.back().get();
}

folder_chain::~folder_chain() = default;
folder_chain::folder_chain(folder_chain&&) noexcept = default;
folder_chain& folder_chain::operator=(folder_chain&&) noexcept = default;

bool object_lies_below(std::wstring const& base, void* object) {
    // With the folders above held, the final path tells where the object
    // really is; the base's own final path may differ (a redirected folder).
    kernel_handle const root = open_as_itself(base, FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    std::wstring const where = final_path(object);
    std::wstring const root_where = root ? final_path(root.get()) : std::wstring();
    return !where.empty() && !root_where.empty() && is_inside(root_where, where);
}

bool remove_below(std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = normal_absolute_path(path);
    if (whole.empty() || !is_inside(base, whole)) throw_link_refused("outside its folder", path);
    std::wstring const parent = whole.substr(0, whole.find_last_of(L'\\'));
    folder_chain const chain(base, parent);

    kernel_handle object = open_as_itself_in(chain.held_folder(parent), whole, DELETE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!object) {
        DWORD const code = GetLastError();
        if (is_missing_error(code)) return false;
        throw_file_error("cannot open for deletion", whole, code);
    }
    if (!object_lies_below(base, object.get())) throw_link_refused("outside its folder", whole);

    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(object.get(), FileDispositionInfo, &disposition, sizeof disposition))
        throw_file_error("cannot delete", whole, GetLastError());
    return true;
}

bool remove_tree_below(std::wstring const& base, std::wstring const& folder) noexcept {
    bool complete = true;
    try {
        WIN32_FIND_DATAW found{};
        HANDLE const search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring const name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring const path = folder + L'\\' + name;
                bool const is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                bool const link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                if (is_folder && !link && !remove_tree_below(base, path)) complete = false;
                if (!is_folder || link) {
                    if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                        SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
                    try {
                        remove_below(base, path);
                    } catch (std::exception const&) {
                        complete = false;
                    }
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        remove_below(base, folder);
    } catch (std::exception const&) {
        return false;
    }
    return complete;
}

namespace detail {

path_probe probe_file_system(std::wstring const& path) {
    DWORD const attributes = GetFileAttributesW(path.c_str());  // of a link itself, not its target
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    return {true, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
}

std::optional<bool> owner_from_file_system(std::wstring const& path) {
    kernel_handle const object = open_as_itself(path, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!object) return std::nullopt;
    return object_owned_by_administrators(object.get());
}

}  // namespace detail

bool file_system_keeps_security() {
    static bool const keeps = !running_on_wine();
    return keeps;
}

std::optional<bool> object_owned_by_administrators(void* object) {
    if (!file_system_keeps_security()) return true;
    try {
        heap_block const descriptor = read_object_security(object, OWNER_SECURITY_INFORMATION);
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        advapi32::GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted);
        if (!owner) return std::nullopt;
        for (well_known_sid trusted : {well_known_sid::administrators, well_known_sid::local_system,
                                       well_known_sid::trusted_installer}) {
            if (advapi32::EqualSid(owner, make_well_known_sid(trusted).get())) return true;
        }
        return false;
    } catch (long) {
        return std::nullopt;
    }
}

}  // namespace kiv
