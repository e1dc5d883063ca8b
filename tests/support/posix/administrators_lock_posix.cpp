/*
 * Keeps the names of taken locks in one process-wide set: taking inserts a name and giving up
 * erases it, so another object of the same name gets held_elsewhere in between.
 */
#include "guarded_files/administrators_lock.h"

#include <mutex>
#include <set>
#include <utility>

namespace kiv {

namespace {

std::mutex table_lock;
std::set<std::wstring> taken_names;

}  // namespace

administrators_lock::administrators_lock(std::wstring name) : name_(std::move(name)) {}

administrators_lock::state administrators_lock::take() {
    if (held_) return state::taken;
    std::lock_guard lock(table_lock);
    auto const [entry, inserted] = taken_names.insert(name_);
    if (!inserted) return state::held_elsewhere;
    // A set element keeps its address until erased; non-null marks this object as holder.
    held_ = const_cast<std::wstring*>(&*entry);
    return state::taken;
}

void administrators_lock::give_up() {
    if (!held_) return;
    std::lock_guard lock(table_lock);
    taken_names.erase(name_);
    held_ = nullptr;
}

}  // namespace kiv
