#include "app/installed_product.h"

#include "install/install_session.h"
#include "product/product.h"
#include "earlier_installation/earlier_installation.h"
#include "text/path_text.h"
#include "text/version_info.h"
#include "guarded_files/folder_rights.h"
#include "winsys/known_folders.h"
#include "winsys/trace.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

void examine_installed_product(install_session& session, std::wstring const& registered_program) {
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
    if (registered_program.empty())
        kiv::trace_info(L"No earlier installation is registered");
    else
        kiv::trace_info(L"Registered product: \"" + registered_program + L"\", version " +
                        (version_text.empty() ? std::wstring(L"unknown") : version_text) + L": " +
                        (found.state == newer_installed  ? L"a newer version"
                         : found.state == same_installed  ? L"this version"
                         : found.state == older_installed ? L"an older version"
                                                          : L"taken for no installation"));

    if (found.state == same_installed || found.state == older_installed) {
        std::vector<std::wstring> const logs = find_earlier_logs(registered_program);
        std::optional<std::wstring> const uninstaller = recorded_uninstall_command();
        std::vector<std::wstring_view> recorded{registered_program};
        if (uninstaller) recorded.push_back(*uninstaller);
        // A log that anyone may have put in a searched folder (next to the
        // running setup program, say) never hides the trusted one. Its
        // folder must be kept from everybody but the administrators, not
        // only owned by them: whoever may write there may have written the log.
        auto const trusted = std::find_if(logs.begin(), logs.end(), [&](std::wstring const& log_path) {
            bool const kept = kiv::folder_kept_by_administrators(std::wstring(parent_of(log_path)),
                                                                 kiv::guarded_rights::contents);
            bool const taken = earlier_log_trusted(log_path, recorded, kept);
            kiv::trace(taken ? kiv::trace_level::info : kiv::trace_level::warning,
                       L"Earlier uninstall log \"" + log_path + L"\": " +
                           (taken ? L"trusted"
                                  : kept ? L"not trusted: not in the folder of the registered program or uninstaller"
                                         : L"not trusted: its folder is not kept to the administrators"));
            return taken;
        });
        if (trusted != logs.end()) {
            session.uninstall_log.read(*trusted);
            session.desktop_shortcut = session.uninstall_log.desktop_shortcut_chosen();
            session.install_folder = session.uninstall_log.install_folder();
            session.shortcut_folder = session.uninstall_log.shortcut_folder();
            return;
        }
        // Without a trusted log, an untrusted one gives the shortcut choice
        // only, and the update goes where the machine's registry says the
        // product is, never beside it into the default folder.
        if (!logs.empty()) {
            session.uninstall_log.read(logs.front());
            session.desktop_shortcut = session.uninstall_log.desktop_shortcut_chosen();
        }
        session.uninstall_log.read(std::wstring());  // neither its folders nor its records
        session.install_folder = std::wstring(parent_of(registered_program));
    } else {
        // Only resets what an earlier reading left.
        session.uninstall_log.read(std::wstring());
    }
}

bool set_default_folders(install_session& session, folder_failure_report const& report) {
    if (session.install_folder.empty()) {
        std::wstring const program_files = standard_folder(standard_folder_id::program_files, report);
        if (program_files.empty()) return false;
        session.install_folder =
            join_path(join_path(program_files, L"" LUMENIX_MAKER_NAME), product_display_name());
    }
    if (session.shortcut_folder.empty())
        session.shortcut_folder = standard_folder(standard_folder_id::start_menu_programs, report);
    return !session.shortcut_folder.empty();
}
