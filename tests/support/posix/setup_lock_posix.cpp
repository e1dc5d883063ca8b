/*
 * Accepts any handle, null included, without looking at it.
 */
#include "product/setup_lock.h"

namespace kiv::detail {

bool mutex_kept_by_administrators(object_handle) { return true; }

}  // namespace kiv::detail
