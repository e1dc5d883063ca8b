/*
 * Judges a mutex by the rights read from its handle; without them the answer is false, and
 * setup_lock::try_lock goes on.
 */
#include "product/setup_lock.h"

#include "guarded_files/folder_rights.h"

namespace kiv::detail {

bool mutex_kept_by_administrators(object_handle mutex) {
    std::optional<object_rights> const rights = read_object_rights(mutex);
    return rights && kept_by_administrators(*rights, guarded_rights::taking);
}

}  // namespace kiv::detail
