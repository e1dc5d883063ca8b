#include "uninstaller/self_removal.h"

#include "text/path_text.h"

#include <cwchar>

std::wstring quoted_argument(std::wstring_view text) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // Backslashes before a quote are doubled and the quote escaped;
            // elsewhere they stand for themselves.
            if (c == L'"') quoted.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, L'\\');  // the closing quote follows them
    return quoted + L"\"";
}

std::wstring cleanup_arguments(cleanup_order const& order) {
    return L"/cleanup " + std::to_wstring(order.parent_process) + L" " + std::to_wstring(order.folder_levels) + L" " +
           quoted_argument(order.program);
}

namespace {

std::optional<std::uint64_t> number(std::wstring const& text) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    return std::wcstoull(text.c_str(), nullptr, 10);
}

}  // namespace

std::optional<cleanup_order> parse_cleanup_arguments(std::vector<std::wstring> const& arguments) {
    if (arguments.size() != 4 || arguments[0] != L"/cleanup") return std::nullopt;
    auto const handle = number(arguments[1]);
    auto const levels = number(arguments[2]);
    if (!handle || !levels || *handle > UINTPTR_MAX || !is_absolute_path(arguments[3])) return std::nullopt;
    return cleanup_order{static_cast<std::uintptr_t>(*handle), static_cast<std::size_t>(*levels), arguments[3]};
}

std::vector<std::wstring> cleanup_folders(std::wstring const& program, std::size_t levels) {
    std::vector<std::wstring> folders;
    std::wstring_view path = program;
    for (std::size_t i = 0; i < levels; ++i) {
        std::wstring_view const parent = parent_of(path);
        if (parent.empty() || parent == path || parent_of(parent) == parent) break;  // a root stays
        folders.emplace_back(parent);
        path = parent;
    }
    return folders;
}
