/*
 * Carries a clean-up order from the uninstaller to its copy as command-line text, and names the
 * folders that go afterwards. cleanup_arguments writes the fields by position and
 * parse_cleanup_arguments reads the same positions back, so both must change together. Parsing
 * refuses the whole order at the first bad field.
 */
#include "uninstaller/self_removal.h"

#include "text/path_text.h"

#include <cwchar>

std::wstring quoted_argument(std::wstring_view text) {
    std::wstring quoted = L"\"";
    // Length of the run of backslashes just copied. For a\"b the run is 1, so two more are added
    // before the quote, giving a\\\"b.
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
    std::wstring text = L"/cleanup " + std::to_wstring(order.parent_process) + L" " + std::to_wstring(order.language) +
                        L" " + (order.quiet ? L"1" : L"0") + L" " + std::to_wstring(order.removable);
    for (std::uintptr_t folder : order.folders) text += L" " + std::to_wstring(folder);
    return text;
}

namespace {

std::optional<std::uint64_t> number(std::wstring const& text) {
    // Nineteen digits always fit in 64 bits, so wcstoull cannot overflow; the digit test also
    // refuses the signs and blanks it would accept.
    if (text.empty() || text.size() > 19 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    return std::wcstoull(text.c_str(), nullptr, 10);
}

std::optional<std::uintptr_t> handle_value(std::wstring const& text) {
    auto const value = number(text);
    // Zero would be a null handle, and a 32-bit build cannot hold every 64-bit number.
    if (!value || *value == 0 || *value > UINTPTR_MAX) return std::nullopt;
    return static_cast<std::uintptr_t>(*value);
}

// Well above the number of languages.
constexpr std::uint64_t language_limit = 1000;

}  // namespace

std::optional<cleanup_order> parse_cleanup_arguments(std::vector<std::wstring> const& arguments) {
    // Six is the word /cleanup, four fields and at least one folder, so run_cleanup may use the
    // first folder unasked.
    if (arguments.size() < 6 || arguments[0] != L"/cleanup") return std::nullopt;
    cleanup_order order;
    auto const process = handle_value(arguments[1]);
    auto const language = number(arguments[2]);
    auto const removable = number(arguments[4]);
    if (!process || !language || *language >= language_limit || (arguments[3] != L"0" && arguments[3] != L"1") ||
        !removable)
        return std::nullopt;
    order.parent_process = *process;
    order.language = static_cast<int>(*language);
    order.quiet = arguments[3] == L"1";
    for (std::size_t i = 5; i < arguments.size(); ++i) {
        auto const folder = handle_value(arguments[i]);
        if (!folder) return std::nullopt;
        order.folders.push_back(*folder);
    }
    // Checked after the loop, when the number of folders is known.
    if (*removable > order.folders.size()) return std::nullopt;
    order.removable = static_cast<std::size_t>(*removable);
    return order;
}

std::vector<std::wstring> cleanup_folders(std::wstring const& program, std::size_t levels) {
    std::vector<std::wstring> folders;
    std::wstring_view path = program;
    for (std::size_t i = 0; i < levels; ++i) {
        std::wstring_view const parent = parent_of(path);
        // Stopping here can give fewer folders than levels asks for, even none.
        if (parent.empty() || parent == path || parent_of(parent) == parent) break;  // a root stays
        folders.emplace_back(parent);
        path = parent;
    }
    return folders;
}
