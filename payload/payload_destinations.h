// Destination folders of the payload: a folder whose first element is a
// placeholder such as <InstallPath> or <CommonData> becomes an absolute
// folder of this machine. Folders that the installation creates below the
// all-users data, documents and desktop folders are "shared folders": each is
// opened to every local user the first time a file is written into it. When
// such a placeholder falls back to the user's own folder, nothing below it
// is shared.
#pragma once

#include "payload/users_grant_policy.h"

#include <string>
#include <string_view>
#include <vector>

struct shared_folder {
    std::wstring path;
    std::wstring base;  // the guard base of the placeholder that named it
    bool granted = false;
};

class payload_destinations {
public:
    // install_path for <InstallPath> (and <Temporary> when temporary_path is
    // empty), sample_path for <SamplePath>, temporary_path for <Temporary>.
    payload_destinations(std::wstring install_path, std::wstring sample_path,
                         std::wstring temporary_path);

    // The absolute folder for a destination folder of the payload. A folder
    // that does not start with a placeholder element is returned unchanged; an
    // element that looks like a placeholder but is none gives an empty base.
    // May register shared folders. Throws the "compress" error
    // unexpected_error when a shell folder it needs is unavailable.
    std::wstring resolve_destination(std::wstring_view folder);

    // Adds `folder`, which lies below `base`, at the end of the shared
    // folders unless a listed folder is the same (the uninstall log's
    // same-path test).
    void register_shared_folder(std::wstring const& folder, std::wstring const& base = {});

    // Called with the folder of a file about to be written: grants every
    // shared folder not yet granted that is this folder or one above it. Never
    // throws; a failed query leaves that shared folder for a later call.
    // Returns the shared folders that were left closed because someone else
    // made them.
    std::vector<std::wstring> grant_shared_folders(std::wstring_view folder);

    // The folder below which nothing on the way to a file of the destination
    // folder `folder` (as the payload names it) may be a link: the shell
    // folder of its placeholder, the installation folder (which the run
    // holds from its drive's root), the parent of the temporary path, the
    // desktop for samples without an absolute sample path, the user's profile
    // for a folder of the installing user's own (whose folders the user may
    // change); empty (the root of the path) for an absolute sample path and
    // every other folder, which a person may have typed anywhere.
    std::wstring guard_base(std::wstring_view folder) const;

    // Whose folder the destination folder `folder` (as the payload names it)
    // lies in, by its placeholder: per_user for the user's application data,
    // documents and desktop, and for an all-users placeholder whose folder
    // the shell does not have (it falls back to the user's); all_users for
    // every other folder.
    folder_scope scope(std::wstring_view folder) const;

    // Whether the destination folder `folder` (as the payload names it) is a
    // folder of the installing user's own that lies outside that user's
    // profile: nothing is written there. The user's folders come from the
    // user's registry, which the user's programs may point anywhere without
    // elevation; the profile comes from the machine's (csidl::profile).
    bool outside_user_profile(std::wstring_view folder) const;
    std::vector<shared_folder> const& shared_folders() const noexcept { return shared_folders_; }
    std::wstring const& temporary_path() const noexcept { return temporary_path_; }

private:
    std::wstring install_path_;
    std::wstring sample_path_;
    std::wstring temporary_path_;
    std::vector<shared_folder> shared_folders_;
};

// Whether `element` is one of the placeholders of the table (case sensitive).
bool is_placeholder(std::wstring_view element);

// Opens a shared folder below `base` to the local Users group
// (kiv::shared_folder_entries: they change what is stored in it, never the
// folder itself or its rights) when decide_users_grant allows it; returns
// the decision. The folders from `base` are held and the grant written
// through the folder opened relative to them. The grant that the payload
// reader uses, substitutable for tests; returns the previous one.
using shared_folder_grant = users_grant_decision (*)(std::wstring const& base, std::wstring const& folder);
users_grant_decision grant_users_shared_folder_access(std::wstring const& base, std::wstring const& folder);
shared_folder_grant replace_shared_folder_grant(shared_folder_grant grant) noexcept;
