/*
 * Reports success for any key and changes nothing.
 */
#include "undo/key_backup.h"

namespace kiv {

bool restore_uninstall_key(std::wstring const&) { return true; }

}  // namespace kiv
