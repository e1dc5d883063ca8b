/*
 * Writes the product's values below the machine's Uninstall key so that the change can be undone.
 * The existing key is opened, or a new one created, through a replaceable function, and the log
 * record is always made before the registry is changed. Only when the last value is written is the
 * record completed as done.
 */
#include "install/uninstall_entry.h"

#include "install/install_session.h"
#include "product/uninstall_entry_values.h"
#include "language/language.h"
#include "winsys/registry_tree.h"
#include "winsys/trace.h"

#include <exception>
#include <utility>
#include <variant>

namespace {

kiv::registry_key registry_entry_key(kiv::registry_key const& uninstall, std::wstring const& name, bool create) {
    return create ? kiv::create_subkey(uninstall, name) : kiv::open_subkey(uninstall, name);
}

// Shared by the whole process, so a replacement stays in force until the next call of
// replace_uninstall_entry_opener.
uninstall_entry_opener current_opener = &registry_entry_key;

}  // namespace

uninstall_entry_opener replace_uninstall_entry_opener(uninstall_entry_opener opener) noexcept {
    return std::exchange(current_opener, opener ? opener : &registry_entry_key);
}

bool write_uninstall_entry(kiv::uninstall_log& log, std::wstring const& uninstaller_path,
                           std::wstring const& main_program_path) {
    std::wstring const key = std::wstring(L"HKLM\\") + uninstall_key_path + L"\\" + uninstall_entry_key_name();
    try {
        kiv::registry_key const uninstall = kiv::open_key(kiv::registry_root::local_machine, uninstall_key_path);
        if (!uninstall) {
            kiv::trace_warning(L"The Uninstall key is missing: nothing written under " + key);
            return false;
        }
        std::wstring const& name = uninstall_entry_key_name();
        // Opened without creating: a null key here means a first installation, and decides which
        // kind of record the log gets.
        kiv::registry_key product = current_opener(uninstall, name, false);
        kiv::trace_info((product ? L"Replacing the Uninstall entry " : L"Creating the Uninstall entry ") + key);
        if (product) {
            // The log receives a function that reads the old key tree, and this happens before any
            // value is overwritten. If the record cannot be made, the key is left untouched.
            if (!log.add_uninstall_key([&product] { return kiv::read_key_tree(product); })) {
                log.complete_last(false, L"");
                return false;
            }
        } else {
            // Recorded before it is made: a rollback deletes it even when
            // the creation itself fails half-way.
            if (!log.add_uninstall_key(nullptr)) {
                log.complete_last(false, L"");
                return false;
            }
            product = current_opener(uninstall, name, true);
        }
        for (auto const& value :
             uninstall_entry_values(uninstaller_path, main_program_path, kiv::language_state().language_index)) {
            if (auto const* text = std::get_if<std::wstring>(&value.data))
                kiv::write_string(product, value.name, *text);
            else
                kiv::write_dword(product, value.name, std::get<std::uint32_t>(value.data));
        }
        log.complete_last(true, L"");
        return true;
    } catch (std::exception const& failure) {
        // Registry errors end here as a false result. The record is not completed, and values
        // already written stay.
        kiv::trace_failure(L"Writing the Uninstall entry " + key, failure);
        return false;
    }
}
