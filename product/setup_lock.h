// The lock that lets one setup program or uninstaller of the product run at
// a time, and the product's setup mutex held with it.
//
// The product's programs look for the mutex "Global\" + setup_mutex_name()
// (product/shared_objects.h). Anyone may create that name first, and hold
// it, so it cannot be what keeps two elevated runs apart: that is the
// administrators' lock (guarded_files/administrators_lock.h). The mutex is
// still made (create_global_mutex: owned by the administrators, held by
// nobody else) and held while the lock is, for the product. Held by someone
// else, it keeps this run out only when nobody but the administrators can
// have made it or taken it: a mutex that another user made first, or may
// take, is passed by.
#pragma once

#include "guarded_files/administrators_lock.h"
#include "winsys/named_objects.h"

#include <string_view>

namespace kiv {

class setup_lock {
public:
    // Creates the mutex (not held) and takes nothing.
    explicit setup_lock(std::wstring_view application_id);
    setup_lock(setup_lock const&) = delete;
    setup_lock& operator=(setup_lock const&) = delete;

    // Takes the administrators' lock and the mutex, without waiting; false,
    // holding nothing, when another administrators' run holds the lock or
    // the mutex is held as described above. A process that cannot take the
    // lock at all (one that is not elevated) goes by the mutex alone: the
    // administrator check that both programs make next refuses it. True
    // without change when this holder has the lock already.
    bool try_lock();
    // Gives both up, as the registration run needs (the product may take
    // the mutex while it runs).
    void release();

    bool owned() const { return owned_; }
    // The mutex's handle; null when it could not be created or opened.
    object_handle handle() const { return mutex_.handle(); }

private:
    administrators_lock lock_;
    named_mutex mutex_;
    bool owned_ = false;
};

namespace detail {
// Whether only the administrators can have made and can take the mutex:
// its owner is theirs and nobody else may wait on it or give themselves
// that right (read from the handle; false when it cannot be read). The
// process-local stand-ins of the native tests are this process's own: true.
bool mutex_kept_by_administrators(object_handle mutex);
}  // namespace detail

}  // namespace kiv
