// The few kernel-object calls that the named mutex and the instance counter
// are built on. In the Windows build they are the Win32 calls themselves; the
// native tests link process-local stand-ins with the same rules (a
// mutex belongs to a thread and may be taken again by it, a semaphore counts
// up to its maximum, an object lives while a handle to it is open;
// tests/support/posix/).
#pragma once

#include <cstdint>
#include <string>

namespace kiv {

// A Windows HANDLE, or the stand-in's object. Null: no object.
using object_handle = void*;

namespace kernel_object {

enum class wait_result { signalled, abandoned, timed_out, failed };

// CreateMutexW without security attributes.
object_handle create_mutex(bool initial_owner, std::wstring const& name);
// CreateSemaphoreW without security attributes.
object_handle create_semaphore(std::int32_t initial_count, std::int32_t maximum_count, std::wstring const& name);
// The last creation on this thread opened an object that existed already
// (ERROR_ALREADY_EXISTS).
bool already_existed();

// WaitForSingleObject with time-out 0 (or INFINITE when `forever`).
wait_result wait(object_handle object, bool forever = false);
bool release_mutex(object_handle mutex);
// ReleaseSemaphore; `previous` (may be null) receives the count before.
bool release_semaphore(object_handle semaphore, std::int32_t count, std::int32_t* previous);
void close(object_handle object);

}  // namespace kernel_object
}  // namespace kiv
