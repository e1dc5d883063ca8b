// A program that an elevated run starts from a folder it holds (the
// registration run of the installed program). CreateProcessW takes a path,
// which the system resolves again: the file is opened relative to the held
// folder and held, so that nobody can write, rename or delete it, and the
// path is checked to lead to that very file, while the folder chain and the
// file stay held until the program has started.
#pragma once

#include "guarded_files/link_guard.h"
#include "winsys/kernel_handle.h"

#include <string>

namespace kiv {

class held_program {
public:
    // Opens the program `path` in the folder that `folders` holds as its
    // end, as itself relative to that handle, shared for reading only. Throws
    // std::filesystem::filesystem_error when it is missing, a link, has a
    // second name, or when `path` by its final path leads anywhere else
    // (link_refused_error()).
    held_program(folder_chain const& folders, std::wstring const& path);

    // The path to start it by: its final path, as the system knows the file
    // held.
    std::wstring const& path() const noexcept { return path_; }

private:
    kernel_handle file_;
    std::wstring path_;
};

}  // namespace kiv
