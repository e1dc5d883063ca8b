/*
 * Finds the Windows folder and gathers what can be known of an object at a path, for the choice
 * made in work_parent.cpp. The probe opens the object once and asks its questions through that
 * handle, so a rename of the path midway does not switch objects between them.
 */
#include "guarded_files/work_parent.h"

#include "guarded_files/folder_rights.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"

#include <windows.h>

namespace kiv {

namespace {

kernel_handle open_for_probe(std::wstring const& path) {
    return open_as_itself(path, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

}  // namespace

std::wstring system_windows_folder(std::error_code& ec) {
    ec.clear();
    wchar_t buffer[MAX_PATH + 1];
    UINT const n = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
    // On success the call returns the length without the terminator (10 for "C:\Windows"); for a
    // buffer too small it returns the size needed, so anything above MAX_PATH is no usable path.
    if (n == 0 || n > MAX_PATH) {
        ec.assign(n == 0 ? static_cast<int>(GetLastError()) : ERROR_BUFFER_OVERFLOW, std::system_category());
        return {};
    }
    return std::wstring(buffer, n);
}

namespace detail {

parent_probe probe_parent(std::wstring const& path) {
    kernel_handle const object = open_for_probe(path);
    if (!object) {
        DWORD const code = GetLastError();
        // Something that cannot be opened is there all the same, and unknown.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
        // With `folder` false, neither rule in work_parent.cpp accepts it.
        return {true, false, false, std::nullopt, std::nullopt};
    }
    parent_probe found;
    found.exists = true;
    BY_HANDLE_FILE_INFORMATION information{};
    // If the attributes cannot be read, this stays false and counts against the object.
    found.folder = GetFileInformationByHandle(object.get(), &information) &&
                   (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    found.link = is_link(object.get());
    found.owned_by_administrators = object_owned_by_administrators(object.get());
    found.changeable_by_others = !folder_kept_by_administrators(object.get(), path, guarded_rights::contents);
    return found;
}

}  // namespace detail

}  // namespace kiv
