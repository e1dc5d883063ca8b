#include "guarded_files/held_program.h"

#include "guarded_files/object_handle.h"

#include <windows.h>

namespace kiv {

namespace {

// The final path of the open object in its usual form; empty when it
// cannot be had.
std::wstring usual_final_path(HANDLE object) { return normal_absolute_path(final_path(object)); }

}  // namespace

held_program::held_program(folder_chain const& folders, std::wstring const& path) {
    auto const [parent, name] = parent_and_name(path);
    HANDLE const folder = name.empty() ? nullptr : folders.held_folder(parent);
    if (!folder) throw_file_error("cannot open program", path, ERROR_PATH_NOT_FOUND);
    // Shared for reading only: the program can be started, but not written,
    // renamed or deleted while it is held.
    file_ = open_in(folder, name, GENERIC_READ | GENERIC_EXECUTE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ);
    if (!file_) throw_file_error("cannot open program", path, GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file_.get(), &information)) throw_file_error("cannot open program", path, GetLastError());
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY) ||
        information.nNumberOfLinks != 1)
        throw_link_refused("not a plain file", path);
    path_ = usual_final_path(file_.get());
    // The path written leads to the file held: what the system resolves
    // when it starts the program is the file checked here.
    kernel_handle const by_path =
        open_as_itself(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (path_.empty() || !by_path || usual_final_path(by_path.get()) != path_)
        throw_link_refused("not the program written", path);
}

}  // namespace kiv
