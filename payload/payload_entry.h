// One file of the payload archive, as its directory describes it.
#pragma once

#include "payload/users_grant_policy.h"
#include "product/payload_kind.h"

#include <cstdint>
#include <string>

struct payload_entry {
    // Path of the file on the machine that built the archive; only its file
    // name is used.
    std::wstring source_path;
    // As read: the destination folder text, usually starting with a
    // placeholder such as <InstallPath>. Once the whole directory is read: the
    // full path of the file to write.
    std::wstring destination;
    std::uint32_t kind = 0;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    // Whose folder the destination's placeholder names (set with the full
    // path): a file in a folder of the installing user's own is never opened
    // to all users.
    folder_scope scope = folder_scope::all_users;
    // The folder below which nothing on the way to the file may be a link
    // (payload_destinations::guard_base), set with the full path.
    std::wstring guard_base = {};
    // A folder of the installing user's own outside that user's profile
    // (payload_destinations::outside_user_profile): the file is never
    // written, whatever the callback answers.
    bool outside_user_profile = false;
};
