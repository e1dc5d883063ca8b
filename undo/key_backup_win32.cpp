/*
 * Restores the Uninstall entry from its backup or deletes it, and turns a std::exception into a
 * traced false, on which undo() in rollback.cpp keeps the backup and reports the failure.
 */
#include "undo/key_backup.h"

#include "product/uninstall_entry_values.h"
#include "winsys/registry_tree.h"
#include "winsys/trace.h"

#include <exception>

namespace kiv {

bool restore_uninstall_key(std::wstring const& backup) {
    try {
        registry_key const uninstall = open_key(registry_root::local_machine, uninstall_key_path);
        // Without the parent key there is no entry to delete, so an empty `backup` succeeds; a
        // saved entry has nowhere to go.
        if (!uninstall) return backup.empty();
        if (backup.empty()) {
            delete_key_tree(uninstall, uninstall_entry_key_name());
            return true;
        }
        // Read whole before anything is deleted: a damaged backup changes nothing.
        key_tree const saved = read_key_backup(backup);
        replace_key_content(create_subkey(uninstall, uninstall_entry_key_name()), saved);
        return true;
    } catch (std::exception const& failure) {
        trace_failure(backup.empty() ? L"Deleting the Uninstall entry made by the run"
                                     : L"Putting back the Uninstall entry from \"" + backup + L"\"",
                      failure);
        return false;
    }
}

}  // namespace kiv
