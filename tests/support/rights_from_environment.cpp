// The rights seam of the test build of the setup program: each folder named
// in LUMENIX_CHANGEABLE_FOLDERS (full paths, separated by ';') answers with
// the rights of a folder that a user made on a second drive (Modify for
// Authenticated Users, inherited, deletion and renaming included); every
// other folder keeps what the file system says. Wine keeps no DACLs, so an
// end-to-end test can give a folder such rights only this way.
#include "guarded_files/folder_rights.h"
#include "guarded_files/link_guard.h"
#include "winsys/scoped_seam.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

namespace {

constexpr std::uint32_t modify = 0x001301BF;
constexpr wchar_t authenticated_users[] = L"S-1-5-11";
constexpr std::uint8_t inherited_to_all = 0x10 | kiv::ace::object_inherit | kiv::ace::container_inherit;

bool same_path(std::wstring const& a, std::wstring const& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

std::optional<kiv::object_rights> rights_from_environment(std::wstring const& path) {
    wchar_t names[4096] = {};
    DWORD const length = GetEnvironmentVariableW(L"LUMENIX_CHANGEABLE_FOLDERS", names, std::size(names));
    if (length == 0 || length >= std::size(names)) return std::nullopt;
    std::wstring const wanted = kiv::normal_absolute_path(path);
    std::wstring const list(names, length);
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t const end = std::min(list.find(L';', at), list.size());
        if (std::wstring const named = kiv::normal_absolute_path(list.substr(at, end - at));
            !named.empty() && same_path(named, wanted))
            return kiv::object_rights{
                true, true, {{kiv::ace::allowed, inherited_to_all, modify, kiv::trustee::other, authenticated_users}}};
        at = end + 1;
    }
    return std::nullopt;
}

// For the whole run of the program.
kiv::scoped_seam<kiv::rights_prober> const installed{kiv::replace_rights_prober, &rights_from_environment};

}  // namespace
