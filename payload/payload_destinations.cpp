#include "payload/payload_destinations.h"

#include "payload/shell_folder.h"
#include "records/same_path.h"
#include "text/path_text.h"
#include "winsys/file_status.h"
#include "guarded_files/link_guard.h"

#include <utility>

namespace {

shared_folder_grant current_grant = &grant_users_shared_folder_access;

enum class base_rule {
    install_path,
    sample_path,
    temporary_path,
    shell,  // shell_folder(csidl, fallback, fallback != 0)
};

struct placeholder {
    std::wstring_view name;
    base_rule rule;
    int csidl;
    int fallback;         // 0: none
    bool shares_folders;  // the folders below the base are opened to all users
    folder_scope scope;   // of the folder itself; a fallback is the user's
};

constexpr folder_scope all = folder_scope::all_users;
constexpr folder_scope own = folder_scope::per_user;

constexpr placeholder placeholders[] = {
    {L"<InstallPath>", base_rule::install_path, 0, 0, false, all},
    {L"<SamplePath>", base_rule::sample_path, 0, 0, false, all},
    {L"<ProgramFiles>", base_rule::shell, csidl::program_files, 0, false, all},
    {L"<ProgramCommon>", base_rule::shell, csidl::program_files_common, 0, false, all},
    {L"<CommonData>", base_rule::shell, csidl::common_appdata, csidl::appdata, true, all},
    {L"<UserData>", base_rule::shell, csidl::appdata, 0, false, own},
    {L"<CommonDocuments>", base_rule::shell, csidl::common_documents, csidl::personal, true, all},
    {L"<Documents>", base_rule::shell, csidl::personal, 0, false, own},
    {L"<CommonDesktop>", base_rule::shell, csidl::common_desktop_directory, csidl::desktop_directory, true, all},
    {L"<Desktop>", base_rule::shell, csidl::desktop_directory, 0, false, own},
    {L"<WinDir>", base_rule::shell, csidl::windows, 0, false, all},
    {L"<System>", base_rule::shell, csidl::system, 0, false, all},
    {L"<Temporary>", base_rule::temporary_path, 0, 0, false, all},
};

placeholder const* find_placeholder(std::wstring_view element) {
    for (auto const& p : placeholders)
        if (p.name == element) return &p;  // case sensitive
    return nullptr;
}

// The all-users desktop, or the user's when there is none.
std::wstring desktop_folder() {
    return shell_folder(csidl::common_desktop_directory, csidl::desktop_directory, true);
}

// Whether the shell has the folder `csidl` itself, without a fallback.
bool shell_has(int csidl) { return !find_shell_folder(csidl).empty(); }

// The scope of the folder that `p` names: a placeholder with a fallback is
// the user's own when the shell has no all-users folder for it.
folder_scope scope_of(placeholder const& p, std::wstring_view sample_path) {
    if (p.rule == base_rule::shell && p.fallback != 0 && !shell_has(p.csidl)) return folder_scope::per_user;
    if (p.rule == base_rule::sample_path && (sample_path.empty() || !is_absolute_path(sample_path)) &&
        !shell_has(csidl::common_desktop_directory))
        return folder_scope::per_user;
    return p.scope;
}

// Whether `p` names a folder of the installing user's own through the shell:
// that user's registry decides where it lies, and the user's programs may
// change it without elevation.
bool names_user_folder(placeholder const& p, std::wstring_view sample_path) {
    return (p.rule == base_rule::shell || p.rule == base_rule::sample_path) &&
           scope_of(p, sample_path) == folder_scope::per_user;
}

// The placeholder of the destination folder `folder` (as the payload names
// it); null when its first element is none.
placeholder const* placeholder_of(std::wstring_view folder) {
    std::size_t first_end = 0;
    while (first_end < folder.size() && !is_path_separator(folder[first_end])) ++first_end;
    return find_placeholder(folder.substr(0, first_end));
}

}  // namespace

bool is_placeholder(std::wstring_view element) { return find_placeholder(element) != nullptr; }

payload_destinations::payload_destinations(std::wstring install_path, std::wstring sample_path,
                                           std::wstring temporary_path)
    : install_path_(std::move(install_path)),
      sample_path_(std::move(sample_path)),
      temporary_path_(std::move(temporary_path)) {}

std::wstring payload_destinations::resolve_destination(std::wstring_view folder) {
    if (folder.empty()) return std::wstring(folder);
    std::size_t first_end = 0;
    while (first_end < folder.size() && !is_path_separator(folder[first_end])) ++first_end;
    std::wstring_view const first = folder.substr(0, first_end);
    if (first.size() < 2 || first.front() != L'<' || first.back() != L'>') return std::wstring(folder);

    placeholder const* p = find_placeholder(first);
    std::wstring base;
    if (p) {
        switch (p->rule) {
        case base_rule::install_path: base = install_path_; break;
        case base_rule::temporary_path:
            base = temporary_path_.empty() ? install_path_ : temporary_path_;
            break;
        case base_rule::shell: base = shell_folder(p->csidl, p->fallback, p->fallback != 0); break;
        case base_rule::sample_path:
            if (sample_path_.empty()) {
                base = desktop_folder();
            } else if (is_absolute_path(sample_path_)) {
                base = sample_path_;
            } else {
                base = join_path(desktop_folder(), sample_path_);
                if (scope_of(*p, sample_path_) == folder_scope::all_users)
                    register_shared_folder(base, guard_base(folder));
            }
            break;
        }
    }
    bool const shares = p && p->shares_folders && scope_of(*p, sample_path_) == folder_scope::all_users;
    std::wstring const guard = shares ? guard_base(folder) : std::wstring();
    for (std::wstring_view element : path_elements(folder.substr(first_end))) {
        base = join_path(base, element);
        if (shares) register_shared_folder(base, guard);
    }
    return base;
}

void payload_destinations::register_shared_folder(std::wstring const& folder, std::wstring const& base) {
    for (auto const& listed : shared_folders_)
        if (kiv::same_path(listed.path, folder)) return;
    shared_folders_.push_back({folder, base, false});
}

std::vector<std::wstring> payload_destinations::grant_shared_folders(std::wstring_view folder) {
    std::vector<std::wstring> not_shared;
    for (auto& shared : shared_folders_) {
        if (shared.granted) continue;
        std::wstring_view p = folder;
        for (;;) {
            std::error_code error;
            kiv::path_kind const kind = kiv::path_status(std::wstring(p), error);
            // A failed query leaves this shared folder for a later call; a
            // missing folder or a file ends the search for this one.
            if (error || kind != kiv::path_kind::folder) break;
            if (kiv::same_path(std::wstring(p), shared.path)) {
                shared.granted = true;
                if (current_grant(shared.base, shared.path) == users_grant_decision::foreign_owner)
                    not_shared.push_back(shared.path);
                break;
            }
            std::wstring_view const parent = parent_of(p);
            if (parent.size() >= p.size()) break;  // p was a root
            p = parent;
        }
    }
    return not_shared;
}

std::wstring payload_destinations::guard_base(std::wstring_view folder) const {
    placeholder const* p = placeholder_of(folder);
    if (!p) return {};
    // Everything from the profile down is the user's to change.
    if (names_user_folder(*p, sample_path_)) return find_shell_folder(csidl::profile);
    switch (p->rule) {
    case base_rule::shell: return shell_folder(p->csidl, p->fallback, p->fallback != 0);
    case base_rule::temporary_path:
        return temporary_path_.empty() ? install_path_ : std::wstring(parent_of(temporary_path_));
    case base_rule::sample_path:
        return sample_path_.empty() || !is_absolute_path(sample_path_) ? desktop_folder() : std::wstring();
    case base_rule::install_path: return install_path_;
    }
    return {};
}

folder_scope payload_destinations::scope(std::wstring_view folder) const {
    placeholder const* p = placeholder_of(folder);
    return p ? scope_of(*p, sample_path_) : folder_scope::all_users;
}

bool payload_destinations::outside_user_profile(std::wstring_view folder) const {
    placeholder const* p = placeholder_of(folder);
    if (!p || !names_user_folder(*p, sample_path_)) return false;
    std::wstring const base =
        p->rule == base_rule::shell ? shell_folder(p->csidl, p->fallback, p->fallback != 0) : desktop_folder();
    std::wstring const profile = find_shell_folder(csidl::profile);
    return base.empty() || profile.empty() || !kiv::is_inside(profile, base);
}

shared_folder_grant replace_shared_folder_grant(shared_folder_grant grant) noexcept {
    shared_folder_grant const previous = current_grant;
    current_grant = grant ? grant : &grant_users_shared_folder_access;
    return previous;
}
