#include "guarded_files/folders_on_way.h"

#include "guarded_files/link_guard.h"

#include <vector>

namespace kiv {

std::wstring folder_others_can_rename(std::wstring const& folder) {
    std::vector<std::wstring> way;  // from `folder` up to its root
    for (std::wstring path = normal_absolute_path(folder); !path.empty(); path = parent_and_name(path).first)
        way.push_back(path);
    for (auto element = way.rbegin(); element != way.rend(); ++element) {
        std::optional<bool> const kept = detail::keeps_names(*element);
        if (!kept) break;  // missing: so is everything below it
        if (!*kept) return *element;
    }
    return {};
}

}  // namespace kiv
