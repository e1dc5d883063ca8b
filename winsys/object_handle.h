// Files and folders opened as themselves, for the checks that an elevated
// program makes on the object it is about to change (Windows only).
#pragma once

#include "winsys/heap_block.h"
#include "winsys/kernel_handle.h"

#include <windows.h>

#include <string>

namespace kiv {

// Opens the object at `path` with FILE_FLAG_OPEN_REPARSE_POINT: a link is
// opened as the link, never followed. An invalid handle on failure (the
// reason in GetLastError()).
kernel_handle open_as_itself(std::wstring const& path, DWORD access, DWORD sharing);

// What the open object is; a failed query counts as a link, so that nothing
// is done to an object that cannot be told apart.
bool is_link(HANDLE object);

// The path by which the system knows an open object; empty when it cannot
// be had.
std::wstring final_path(HANDLE object);

// The object's self-relative security descriptor with the parts `what` asks
// for. Throws the long HRESULT of a failure.
heap_block read_object_security(HANDLE object, SECURITY_INFORMATION what);

}  // namespace kiv
