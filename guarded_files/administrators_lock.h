// A lock that only the administrators can take, for one elevated run of a
// kind at a time. A named kernel object cannot be it: any user may create a
// name first, in every namespace that both an administrator's programs and a
// user's reach (a private namespace bounded by the Administrators group
// would be one that only they reach, but Wine has none). This lock is the
// file `name` in the Windows folder, where only the administrators, SYSTEM
// and the installer service may create a file: created or opened relative
// to the folder's handle, shared with nobody, and deleted when its handle
// closes, which the system does however the holder ends. While it is open
// nobody else can open it; it is made owned by the administrators and open
// to them and SYSTEM only, so that a file that outlived its holder (the
// power gone) cannot be held by anyone else either.
#pragma once

#include <string>

namespace kiv {

class administrators_lock {
public:
    enum class state {
        taken,           // this holder has it (now or already)
        held_elsewhere,  // another holder has it
        unavailable,     // it cannot be had at all: no right to create it (not elevated)
    };

    // Takes nothing yet.
    explicit administrators_lock(std::wstring name);
    administrators_lock(administrators_lock const&) = delete;
    administrators_lock& operator=(administrators_lock const&) = delete;
    ~administrators_lock() { give_up(); }

    state take();
    void give_up();
    bool held() const { return held_ != nullptr; }

private:
    std::wstring name_;
    // The open lock file; in the native tests, the stand-in's entry (they
    // have no other process to agree with: their locks live in the process,
    // one per name, as the named objects' stand-ins do; tests/support/posix/).
    void* held_ = nullptr;
};

}  // namespace kiv
