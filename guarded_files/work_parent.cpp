#include "guarded_files/work_parent.h"

#include "winsys/file_system.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/protected_folder.h"

#include <filesystem>

namespace kiv {

namespace {

std::wstring joined(std::wstring const& folder, std::wstring_view name) {
    return wide_path(native_path(folder) / native_path(std::wstring(name)));
}

// The handle's answers and the replaceable link and owner probes together:
// what either counts against the folder, counts.
parent_probe probe(std::wstring const& path) {
    parent_probe found = detail::probe_parent(path);
    if (!found.exists) return found;
    if (probe_path(path).link) found.link = true;
    std::optional<bool> const owned = owned_by_administrators(path);
    if (!owned || !*owned) found.owned_by_administrators = owned;
    return found;
}

std::error_code refusal(parent_probe const& found) {
    if (found.link) return link_refused_error();
    if (!found.folder) return std::make_error_code(std::errc::not_a_directory);
    return std::make_error_code(std::errc::permission_denied);
}

}  // namespace

bool usable_system_temp(parent_probe const& probe) { return probe.exists && probe.folder && !probe.link; }

bool trusted_own_folder(parent_probe const& probe) {
    return probe.exists && probe.folder && !probe.link && probe.owned_by_administrators.value_or(false) &&
           !probe.changeable_by_others.value_or(true);
}

std::wstring work_parent_folder(std::wstring_view own_name, std::error_code& ec) {
    std::wstring const windows = system_windows_folder(ec);
    if (ec) return {};
    std::wstring const system_temp = joined(windows, system_temp_name);
    if (usable_system_temp(probe(system_temp))) return system_temp;

    std::wstring const own = joined(windows, own_name);
    try {
        create_protected_folder(own);
        return own;
    } catch (std::filesystem::filesystem_error const& error) {
        // Made by an earlier run, or by someone else: told apart below.
        ec = error.code();
    }
    parent_probe const found = probe(own);
    if (!found.exists) return {};  // it could not be made: `ec` says why
    if (trusted_own_folder(found)) {
        ec.clear();
        return own;
    }
    ec = refusal(found);
    return {};
}

}  // namespace kiv
