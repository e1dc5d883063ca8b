// Inside the file layer: what a folder_chain holds, and the few operations
// of each system that it is built on (link_guard_win32.cpp,
// link_guard_posix.cpp). Everything else of the chain is the same on both.
#pragma once

#include "guarded_files/link_guard.h"

#ifdef _WIN32
#include "winsys/kernel_handle.h"
#else
#include "winsys/owner.h"
#endif

#include <string>
#include <vector>

namespace kiv {

namespace detail {

#ifdef _WIN32
using held_handle = kernel_handle;
#else
// An open descriptor of a folder, closed at the end of its life.
struct descriptor_traits {
    using handle_type = int;
    static constexpr int empty = -1;
    static bool valid(int descriptor) noexcept { return descriptor >= 0; }
    static void free(int descriptor) noexcept;
};
using held_handle = owner<descriptor_traits>;
#endif

// The base folder, opened as the system resolves its path and held without
// delete sharing; an invalid handle when nothing is there. Throws the
// filesystem_error of anything else (no folder there included).
held_handle open_base_folder(std::wstring const& path);

// The folder `name` in the held `folder`, opened as itself relative to it
// and held the same way; an invalid handle when nothing is there. Throws
// link_refused_error() for a link, the filesystem_error of anything else
// (a file is no folder). `path` names it in errors.
held_handle open_folder_in(held_handle const& folder, std::wstring const& name, std::wstring const& path);

// Makes the folder `name` in the held `folder` (see folder_chain::make_next)
// and returns the handle of the call that made it; an invalid handle when
// something of that name exists. Throws the filesystem_error of a failure.
held_handle create_folder_in(held_handle const& folder, std::wstring const& name, std::wstring const& path,
                             bool protect);

// A second handle of the same held folder.
held_handle duplicate_folder(held_handle const& folder, std::wstring const& path);

}  // namespace detail

struct folder_chain::held {
    std::wstring base;                         // normal form
    // The folder where the chain starts (the base, or, when the base is
    // missing, the nearest folder above it that exists), then each folder
    // below it down to the chain's folder, and the name of each after the
    // first.
    std::vector<std::wstring> way;
    std::vector<std::wstring> names;
    std::vector<detail::held_handle> handles;  // handles[i] holds way[i]; fewer where the chain stops short

    // Opens what exists below the innermost held folder, in order.
    void walk_on();
};

}  // namespace kiv
