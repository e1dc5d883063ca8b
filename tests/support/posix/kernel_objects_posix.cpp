// The build without Windows has no other process of the product to agree
// with: its named objects live in the process, in one table by name, and
// follow the Windows rules that the named mutex and the instance counter
// rely on. Abandonment (an owner that ends without releasing) is not
// modelled.
#include "winsys/kernel_objects.h"
#include "winsys/named_objects.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace kiv {

namespace {

struct object {
    std::wstring name;
    bool is_mutex = false;
    int handles = 1;
    // A mutex: the owning thread and how often it took the mutex.
    std::thread::id owner;
    int recursion = 0;
    // A semaphore.
    std::int32_t count = 0;
    std::int32_t maximum = 0;
};

std::mutex table_lock;
std::condition_variable released;
std::map<std::wstring, object*> named_objects;
thread_local bool last_creation_existed = false;

object* as_object(object_handle handle) { return static_cast<object*>(handle); }

// Opens the object of `name`, or makes one with `make` (an unnamed one
// always). Null when the name belongs to an object of the other kind.
template <class Make>
object* open_or_create(std::wstring const& name, bool is_mutex, Make make) {
    std::lock_guard lock(table_lock);
    last_creation_existed = false;
    if (!name.empty()) {
        if (auto found = named_objects.find(name); found != named_objects.end()) {
            if (found->second->is_mutex != is_mutex) return nullptr;
            last_creation_existed = true;
            ++found->second->handles;
            return found->second;
        }
    }
    auto* created = new object;
    created->name = name;
    created->is_mutex = is_mutex;
    make(*created);
    if (!name.empty()) named_objects[name] = created;
    return created;
}

bool may_take(object const& o) {
    if (o.is_mutex) return o.recursion == 0 || o.owner == std::this_thread::get_id();
    return o.count > 0;
}

void take(object& o) {
    if (o.is_mutex) {
        o.owner = std::this_thread::get_id();
        ++o.recursion;
    } else {
        --o.count;
    }
}

}  // namespace

namespace kernel_object {

object_handle create_mutex(bool initial_owner, std::wstring const& name) {
    return open_or_create(name, true, [&](object& o) {
        if (initial_owner) take(o);
    });
}

object_handle create_semaphore(std::int32_t initial_count, std::int32_t maximum_count, std::wstring const& name) {
    if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) return nullptr;
    return open_or_create(name, false, [&](object& o) {
        o.count = initial_count;
        o.maximum = maximum_count;
    });
}

bool already_existed() { return last_creation_existed; }

wait_result wait(object_handle handle, bool forever) {
    object* o = as_object(handle);
    if (!o) return wait_result::failed;
    std::unique_lock lock(table_lock);
    if (forever) released.wait(lock, [&] { return may_take(*o); });
    if (!may_take(*o)) return wait_result::timed_out;
    take(*o);
    return wait_result::signalled;
}

bool release_mutex(object_handle handle) {
    object* o = as_object(handle);
    std::lock_guard lock(table_lock);
    if (!o || !o->is_mutex || o->recursion == 0 || o->owner != std::this_thread::get_id()) return false;
    if (--o->recursion == 0) {
        o->owner = {};
        released.notify_all();
    }
    return true;
}

bool release_semaphore(object_handle handle, std::int32_t count, std::int32_t* previous) {
    object* o = as_object(handle);
    std::lock_guard lock(table_lock);
    if (!o || o->is_mutex || count <= 0 || count > o->maximum - o->count) return false;
    if (previous) *previous = o->count;
    o->count += count;
    released.notify_all();
    return true;
}

void close(object_handle handle) {
    object* o = as_object(handle);
    if (!o) return;
    std::lock_guard lock(table_lock);
    if (--o->handles > 0) return;
    if (!o->name.empty()) named_objects.erase(o->name);
    delete o;
}

}  // namespace kernel_object

object_handle create_global_mutex(bool initial_owner, std::wstring const& name) {
    return kernel_object::create_mutex(initial_owner, L"Global\\" + name);
}

object_handle create_global_semaphore(std::int32_t initial_count, std::int32_t maximum_count,
                                      std::wstring const& name) {
    return kernel_object::create_semaphore(initial_count, maximum_count, L"Global\\" + name);
}

}  // namespace kiv
