/*
 * Gathers what an earlier installation left behind: its language goes to the current language
 * state, its version, shortcut choice and folders into the session. The registered program's
 * version decides whether an uninstall log is looked for, and the recorded uninstall command helps
 * to find that log and to judge it. examine_installed_product has to run before
 * set_default_folders, because the second fills only the folders that the first left empty. A
 * missing or unreadable registry value counts as no value, not as a failure.
 */
#include "app/earlier_installation.h"

#include "app/languages.h"
#include "app/product.h"
#include "app/session.h"
#include "install/known_folders.h"
#include "install/path_text.h"
#include "install/uninstall_entry_values.h"
#include "text/version_info.h"
#include "winsys/language.h"
#include "winsys/link_guard.h"
#include "winsys/product_path.h"
#include "winsys/registry.h"

#include <system_error>

namespace {

// The product's Uninstall key; a null key when it is missing or cannot be
// opened (an earlier installation we cannot read is one we do not take
// anything from).
kiv::registry_key open_uninstall_key() {
    try {
        return kiv::open_key(kiv::registry_root::local_machine, product_uninstall_key_path());
    } catch (std::system_error const&) {
        return kiv::registry_key(nullptr);
    }
}

std::optional<std::int32_t> recorded_language() {
    kiv::registry_key const key = open_uninstall_key();
    std::int32_t index = 0;
    try {
        // The null test comes first, so a key that could not be opened is never read and the
        // function falls through to no index.
        if (key && kiv::read_int32(key, L"KivLanguage", index)) return index;
    } catch (std::system_error const&) {
        // A value of an unusable size counts as none.
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> recorded_uninstall_command() {
    kiv::registry_key const key = open_uninstall_key();
    std::wstring command;
    try {
        if (key && kiv::read_string(key, L"UninstallString", command)) return command;
    } catch (std::system_error const&) {
        // A value that cannot be read (denied, or changing while it is read)
        // counts as none, as an unreadable key does.
    }
    return std::nullopt;
}

namespace {

bool file_exists(std::wstring const& path) {
    DWORD const attributes = GetFileAttributesW(path.c_str());
    // A failed query, for a missing or an inaccessible path, and a folder of the same name both
    // give false.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring product_uninstall_key_path() {
    return std::wstring(uninstall_key_path) + L"\\" + uninstall_entry_key_name();
}

void take_earlier_language() {
    // The current index goes in beside the recorded one, so the result depends on the language set
    // before; init_session sets the user's own first.
    kiv::set_language(earlier_language(recorded_language(), kiv::language_state().language_index));
}

std::wstring find_earlier_log(std::wstring const& registered_program) {
    std::optional<std::wstring> const command = recorded_uninstall_command();
    std::optional<std::wstring_view> command_view;
    // The view points into command, which therefore has to stay alive through the search below.
    if (command) command_view = *command;
    for (std::wstring const& folder :
         earlier_log_folders(command_view, program_path(), registered_program)) {
        std::wstring const candidate = join_path(folder, earlier_log_name);
        // The order of the folders decides: the first one that holds the file wins and later ones
        // are not looked at.
        if (file_exists(candidate)) return candidate;
    }
    return {};
}

std::wstring find_earlier_log() { return find_earlier_log(kiv::registered_product_path()); }

void examine_installed_product(install_session& session, std::wstring const& registered_program) {
    // Stays empty both without a registered program and for one without a fixed version part; the
    // first argument of compare_installed tells the two apart.
    std::optional<std::uint64_t> file_version;
    std::wstring version_text;
    if (!registered_program.empty()) {
        kiv::version_info const info = kiv::version_info::from_file(registered_program);
        // Only a program without a fixed version part is taken for this
        // version; one marked 0.0.0.0 is older.
        if (info.has_fixed_part()) {
            file_version = info.file_version();
            version_text = info.display_label();
        }
    }
    installed_product const found =
        compare_installed(!registered_program.empty(), file_version, product_version_number);
    session.installed_state = found.state;
    session.installed_version = found.version;
    session.installed_version_text = found.keep_version_text ? version_text : std::wstring();

    if (found.state == same_installed || found.state == older_installed) {
        std::wstring const log_path = find_earlier_log(registered_program);
        if (log_path.empty()) return;
        session.uninstall_log.read(log_path);
        // Taken before the trust check, so the shortcut choice remains even when the log is
        // refused and emptied below.
        session.desktop_shortcut = session.uninstall_log.desktop_shortcut_chosen();
        std::wstring const log_folder(parent_of(log_path));
        std::optional<std::wstring> const uninstaller = recorded_uninstall_command();
        std::vector<std::wstring_view> recorded{registered_program};
        if (uninstaller) recorded.push_back(*uninstaller);
        if (!earlier_log_trusted(log_path, recorded, kiv::owned_by_administrators(log_folder))) {
            session.uninstall_log.read(std::wstring());  // neither its folders nor its records
            return;
        }
        // Only a log that passed the check gets this far, because its folders decide where the
        // update goes.
        session.install_folder = session.uninstall_log.install_folder();
        session.shortcut_folder = session.uninstall_log.shortcut_folder();
    } else {
        // Only resets what an earlier reading left.
        session.uninstall_log.read(std::wstring());
    }
}

bool set_default_folders(install_session& session) {
    if (session.install_folder.empty()) {
        std::wstring const program_files = standard_folder(standard_folder_id::program_files);
        // Without this test the default would be built on an empty base.
        if (program_files.empty()) return false;
        session.install_folder =
            join_path(join_path(program_files, L"" LUMENIX_MAKER_NAME), product_display_name());
    }
    if (session.shortcut_folder.empty())
        session.shortcut_folder = standard_folder(standard_folder_id::start_menu_programs);
    // An unknown Start menu folder fails the whole call, though install_folder has been filled by
    // then.
    return !session.shortcut_folder.empty();
}
