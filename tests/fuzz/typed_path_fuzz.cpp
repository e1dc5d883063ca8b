// Fuzz target of the folder rules applied to typed paths: preparing a typed
// text, absolute-path recognition, the lexically normal form and the folder
// made from the options page's input. The normal form is a fixed point, keeps
// the root, and holds no "." or ".." below a fixed root, no '/' and no empty
// element; a path that was given a tail ends with it.
#include "install/folder_rules.h"

#include "fuzz_support.h"

#include <cstdint>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

using fuzz::check;

namespace {

// Up to three texts separated by line feeds.
std::vector<std::wstring> split_texts(std::wstring const& all) {
    std::vector<std::wstring> texts;
    std::size_t at = 0;
    while (texts.size() < 2) {
        std::size_t const end = all.find(L'\n', at);
        if (end == std::wstring::npos) break;
        texts.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    texts.push_back(all.substr(at));
    texts.resize(3);
    return texts;
}

std::vector<std::wstring_view> elements(std::wstring_view path) {
    std::vector<std::wstring_view> names;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t const end = std::min(path.find(L'\\', at), path.size());
        names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// A colon is no part of a folder name: a name such as "D:x" that a dropped
// "." or ".." brings to the front reads as drive D's folder x in the next
// pass. Texts with such names are not checked for a fixed point.
bool colon_in_a_name(std::wstring const& path) { return path.find(L':', 2) != std::wstring::npos; }

void check_normal(std::wstring const& normal, bool fixed_point) {
    if (fixed_point) check(lexically_normal_folder(normal) == normal);
    check(normal.find(L'/') == std::wstring::npos);
    bool const fixed_root = is_absolute_typed_path(normal) || (!normal.empty() && normal[0] == L'\\');
    if (!fixed_root) return;
    std::size_t skip = normal.compare(0, 2, L"\\\\") == 0 ? 4 : 1;  // "\\server\share" or "D:\"/"\"
    auto const names = elements(normal);
    for (std::size_t i = skip; i < names.size(); ++i) {
        check(names[i] != L"." && names[i] != L"..");
        check(!names[i].empty() || (i == names.size() - 1 && names.size() == skip + 1));
    }
}

bool acceptable(wchar_t c) { return c >= 32 && std::wstring_view(L"<>:\"/\\|?*").find(c) == std::wstring_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto const texts = split_texts(fuzz::latin1_text(data, size));
    std::wstring const& typed = texts[0];
    std::wstring const& program_files = texts[1];
    std::wstring const& tail = texts[2];

    typed_path const prepared = prepare_typed_path(typed);
    if (typed.size() > longest_path) {
        check(prepared.error != 0 && prepared.text.empty());
    } else {
        check(prepared.error == 0);
        check(prepared.use_current_directory == (typed.find_first_not_of(L' ') == std::wstring::npos));
        check(prepared.use_current_directory || !prepared.text.empty());
        check(prepared.text.size() <= typed.size() + 1);
        if (!prepared.text.empty()) check(prepared.text.front() != L' ');
    }

    std::wstring const normal = lexically_normal_folder(typed);
    // A typed drive ("D:x") is taken from its root; any other colon stands
    // inside a name.
    bool const typed_drive = typed.size() >= 2 && typed[1] == L':' && std::iswalpha(typed[0]) && typed[0] < 128;
    bool const names_without_colon = !colon_in_a_name(program_files) && !colon_in_a_name(typed) &&
                                     (typed_drive || typed.find(L':') == std::wstring::npos);
    check_normal(normal, names_without_colon);
    std::wstring const folder = folder_from_input(typed, program_files);
    check_normal(folder, names_without_colon);
    if (is_absolute_typed_path(typed)) check(folder == normal);
    if (typed_drive) check(is_absolute_typed_path(folder) && folder.compare(0, 2, typed.substr(0, 2)) == 0);
    // Inside an absolute program folder, ".." climbs no higher than its drive.
    if (is_absolute_typed_path(program_files) && program_files[1] == L':')
        check(folder.compare(0, 3, lexically_normal_folder(program_files).substr(0, 3)) == 0 ||
              is_absolute_typed_path(typed) || typed_drive);

    std::wstring const usable = usable_tail(tail, &acceptable);
    check(usable.empty() || usable.back() != L'.');
    check(tail.compare(0, usable.size(), usable) == 0);
    std::wstring const applied = apply_tail(folder, usable);
    check(applied.compare(0, folder.size(), folder) == 0);
    // (Below a drive: a tail given to a bare "\\server" names the share.)
    bool const below_drive = is_absolute_typed_path(folder) && folder[0] != L'\\';
    if (below_drive && !usable.empty() && applied.size() <= longest_path && usable.size() <= longest_path)
        check(path_ends_with(applied, usable) != 0);
    return 0;
}
