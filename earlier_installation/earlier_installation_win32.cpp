#include "earlier_installation/earlier_installation.h"

#include "product/languages.h"
#include "product/product.h"
#include "product/product_path.h"
#include "product/uninstall_entry_values.h"
#include "text/path_text.h"
#include "text/version_info.h"
#include "winsys/known_folders.h"
#include "language/language.h"
#include "guarded_files/link_guard.h"
#include "winsys/registry.h"
#include "winsys/trace.h"

#include <system_error>

namespace {

// The product's Uninstall key; a null key when it is missing or cannot be
// opened (an earlier installation we cannot read is one we do not take
// anything from).
kiv::registry_key open_uninstall_key() {
    try {
        return kiv::open_key(kiv::registry_root::local_machine, product_uninstall_key_path());
    } catch (std::system_error const& failure) {
        kiv::trace_warning(L"The earlier installation's Uninstall entry HKLM\\" + product_uninstall_key_path() +
                           L" cannot be read, and counts as none: " + kiv::failure_text(failure));
        return kiv::registry_key(nullptr);
    }
}

std::optional<std::int32_t> recorded_language() {
    kiv::registry_key const key = open_uninstall_key();
    std::int32_t index = 0;
    try {
        if (key && kiv::read_int32(key, L"KivLanguage", index)) return index;
    } catch (std::system_error const& failure) {
        // A value of an unusable size counts as none.
        kiv::trace_warning(L"The earlier installation's language (value \"KivLanguage\") counts as none: " +
                           kiv::failure_text(failure));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> recorded_uninstall_command() {
    kiv::registry_key const key = open_uninstall_key();
    std::wstring command;
    try {
        if (key && kiv::read_string(key, L"UninstallString", command)) return command;
    } catch (std::system_error const& failure) {
        // A value that cannot be read (denied, or changing while it is read)
        // counts as none, as an unreadable key does.
        kiv::trace_warning(L"The earlier installation's uninstall command (value \"UninstallString\") "
                           L"counts as none: " +
                           kiv::failure_text(failure));
    }
    return std::nullopt;
}

namespace {

bool file_exists(std::wstring const& path) {
    DWORD const attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Missing is the usual answer; anything else hides a log that may be there.
        if (DWORD const error = GetLastError(); error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            kiv::trace_warning(L"An earlier log is looked for in vain: " +
                               kiv::failure_text(L"GetFileAttributesW", path,
                                                 std::error_code(static_cast<int>(error), std::system_category())));
        return false;
    }
    return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring product_uninstall_key_path() {
    return std::wstring(uninstall_key_path) + L"\\" + uninstall_entry_key_name();
}

void take_earlier_language() {
    kiv::set_language(earlier_language(recorded_language(), kiv::language_state().language_index));
}

std::vector<std::wstring> find_earlier_logs(std::wstring const& registered_program) {
    std::optional<std::wstring> const command = recorded_uninstall_command();
    std::optional<std::wstring_view> command_view;
    if (command) command_view = *command;
    std::vector<std::wstring> logs;
    for (std::wstring const& folder : earlier_log_folders(command_view, program_path(), registered_program)) {
        std::wstring candidate = join_path(folder, earlier_log_name);
        if (file_exists(candidate)) logs.push_back(std::move(candidate));
    }
    return logs;
}

std::wstring find_earlier_log(std::wstring const& registered_program) {
    std::vector<std::wstring> const logs = find_earlier_logs(registered_program);
    return logs.empty() ? std::wstring() : logs.front();
}

std::wstring find_earlier_log() { return find_earlier_log(kiv::registered_product_path()); }
