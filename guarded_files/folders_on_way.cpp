#include "guarded_files/folders_on_way.h"

#include "guarded_files/link_guard.h"

namespace kiv {

namespace {

// The root of a path in the form normal_absolute_path gives: "C:\",
// "\\server\share\", or "/" without Windows.
std::wstring root_of(std::wstring const& normal) {
    if (normal.starts_with(L"\\\\")) {
        std::size_t const server_end = normal.find(L'\\', 2);
        std::size_t const share_end =
            server_end == std::wstring::npos ? server_end : normal.find(L'\\', server_end + 1);
        return share_end == std::wstring::npos ? normal : normal.substr(0, share_end + 1);
    }
    if (normal.size() >= 3 && normal[1] == L':') return normal.substr(0, 3);
    return normal.substr(0, 1);
}

}  // namespace

changeable_folder find_changeable_folder(std::vector<folder_on_way> const& way) {
    if (way.empty()) return {};
    // A root that others may change exposes the names in it: the first
    // folder below it, or what the run will make there.
    if (folder_on_way const& root = way.front(); !root.kept) {
        if (way.size() == 1) return {root.path, root.why_not_kept};
        return {way[1].path, L"the root \"" + root.path + L"\" above it is not kept: " + root.why_not_kept};
    }
    for (std::size_t i = 1; i < way.size(); ++i) {
        if (way[i].link) return {way[i].path, L"it is a link"};
        if (!way[i].kept) return {way[i].path, way[i].why_not_kept};
    }
    return {};
}

std::wstring first_changeable_folder(std::vector<folder_on_way> const& way) {
    return find_changeable_folder(way).path;
}

std::vector<folder_on_way> way_to_folder(std::wstring const& installation_folder) {
    std::wstring const whole = normal_absolute_path(installation_folder);
    if (whole.empty()) return {};
    std::wstring const root = root_of(whole);
    if (!probe_path(root).exists) return {};
    std::wstring why_root = detail::why_names_not_kept(root);
    std::vector<folder_on_way> way{{root, false, why_root.empty(), std::move(why_root)}};
    for (std::wstring& element : guarded_elements(root, whole)) {
        bool const link = probe_path(element).link;
        std::wstring why = link ? std::wstring() : detail::why_names_not_kept(element);
        bool const kept = !link && why.empty();
        way.push_back({std::move(element), link, kept, std::move(why)});
        // Below a link nothing more is asked: the way already leads elsewhere.
        if (link) break;
    }
    return way;
}

std::wstring changeable_folder_on_way(std::wstring const& installation_folder) {
    return first_changeable_folder(way_to_folder(installation_folder));
}

changeable_folder find_changeable_folder_on_way(std::wstring const& installation_folder) {
    return find_changeable_folder(way_to_folder(installation_folder));
}

}  // namespace kiv
