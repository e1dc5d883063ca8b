// Kernel objects named across all logon sessions, which the installer shares
// with the other programs of the product: a mutex that one setup program
// holds at a time, and a semaphore that counts the running processes.
#pragma once

#include "winsys/kernel_objects.h"

#include <cstdint>
#include <string>

namespace kiv {

// "Global\" + name. The mutex is owned by the administrators (by the
// creator's default owner where the creator may not name them), who with
// SYSTEM may open it with full access; everyone else only with
// MUTANT_QUERY_STATE, to find it and see whether it is held, never to hold
// it or change its rights. The semaphore lets everyone open it with full
// access. Null on failure. The last error afterwards is the creation's (so
// ERROR_ALREADY_EXISTS can be tested), or ERROR_CAN_NOT_COMPLETE when the
// security descriptor could not be built.
object_handle create_global_mutex(bool initial_owner, std::wstring const& name);
object_handle create_global_semaphore(std::int32_t initial_count, std::int32_t maximum_count,
                                      std::wstring const& name);

// A named mutex and whether this holder owns it. Released (if owned) and
// closed when the holder goes out of scope.
class named_mutex {
public:
    // `global`: created by create_global_mutex; otherwise with the name as
    // given and no security attributes. With `initial_owner` and a mutex that
    // exists already, waits until it can be taken.
    named_mutex(std::wstring const& name, bool initial_owner, bool global);
    named_mutex(named_mutex const&) = delete;
    named_mutex& operator=(named_mutex const&) = delete;
    ~named_mutex();

    // Takes the mutex if nobody else holds it, without waiting. A mutex left
    // abandoned by a process that ended without releasing it counts as
    // taken. A holder that owns the mutex already keeps it as it is.
    bool try_lock();
    // Gives the mutex up if this holder owns it.
    void release();

    bool owned() const { return owned_; }
    object_handle handle() const { return handle_; }

private:
    object_handle handle_ = nullptr;
    bool owned_ = false;
};

// The units that a process adds to a semaphore that counts the running
// processes of the product: one on creation, taken back on destruction.
class instance_counter {
public:
    explicit instance_counter(std::wstring const& name);
    instance_counter(instance_counter const&) = delete;
    instance_counter& operator=(instance_counter const&) = delete;
    ~instance_counter();

    // The units held by all processes (this one's included), found by adding
    // a probe unit and taking it back; the semaphore keeps its count. 0 when
    // there is no semaphore. A snapshot: others may change it at any time.
    unsigned count();

    std::int32_t held() const { return held_; }
    object_handle handle() const { return handle_; }

private:
    object_handle handle_;
    std::int32_t held_ = 0;
};

// How a counter gives back what it `held`: positive, that many units are
// taken back, and if one cannot be taken those already taken are put back,
// so the count never ends up partly decremented (held stays as it was);
// negative, the missing units are added. `held` becomes 0 on success.
void take_back_units(object_handle semaphore, std::int32_t& held);

}  // namespace kiv
