/*
 * Turns the manifest into items in the order of its lines. The text is read whole, decoded, cut at
 * line feeds and then at tabs, and every field is checked before its item is added. The first
 * mistake throws, so a caller gets the full list or none.
 */
#include "tools/payload_tool/manifest.h"

#include "payload/payload_destinations.h"
#include "payload/payload_entry.h"
#include "text/path_text.h"
#include "tools/payload_tool/tool_failure.h"
#include "guarded_files/binary_file.h"
#include "winsys/utf8_text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// A name's position is its kind number, so the order must not change: "sample" stands at index 4
// and means the same as "4".
constexpr std::array<std::wstring_view, payload_kind_count> kind_names = {
    L"language_module", L"main_program", L"uninstaller", L"shared_data", L"sample", L"runtime_setup"};

std::string read_whole_file(std::wstring const& path) {
    kiv::file_reader file(path);
    std::string text;
    char buffer[4096];
    while (std::size_t const got = file.read(buffer, sizeof buffer)) text.append(buffer, got);
    return text;
}

// Neighbouring tabs are not merged: "a<tab><tab>b" gives three fields with an empty one in the
// middle, and an empty line gives one empty field.
std::vector<std::wstring> split_tabs(std::wstring const& line) {
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t const tab = line.find(L'\t', start);
        fields.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos) return fields;
        start = tab + 1;
    }
}

// The source as this machine names it: separators of its own, below the
// manifest's folder unless absolute.
std::wstring source_file_of(std::wstring const& manifest_folder, std::wstring text) {
    std::replace_if(text.begin(), text.end(), is_path_separator, path_separator);
    return is_absolute_path(text) ? text : join_path(manifest_folder, text);
}

}  // namespace

bool parse_kind(std::wstring const& text, std::uint32_t& kind) {
    for (std::uint32_t k = 0; k < kind_names.size(); ++k) {
        // The match is exact, so "Sample" and "04" are both refused.
        if (text == kind_names[k] || text == std::to_wstring(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

std::vector<manifest_item> read_manifest(std::wstring const& manifest_path) {
    std::string const bytes = read_whole_file(manifest_path);
    std::string const where = kiv::wide_to_utf8(manifest_path);
    std::wstring text;
    // The whole text is decoded before it is split, so this failure can name no line.
    try {
        text = kiv::utf8_to_wide(bytes);
    } catch (std::invalid_argument const&) {
        throw_invalid_input(where + ": the manifest is not UTF-8 text");
    }
    // A byte order mark left in place would become part of the first source name, or keep a
    // leading # from being seen.
    if (!text.empty() && text[0] == L'\uFEFF') text.erase(0, 1);

    std::wstring const folder(parent_of(manifest_path));
    std::vector<manifest_item> items;
    std::size_t start = 0;
    // The count also advances on skipped lines, so it matches what an editor shows. After a last
    // line without a line feed, start is size + 1 and the loop ends.
    for (int number = 1; start < text.size(); ++number) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // Only a # in the first column makes a comment; one after a space is read as a field.
        if (line.find_first_not_of(L" \t") == std::wstring::npos || line[0] == L'#') continue;

        std::string const at = where + ":" + std::to_string(number) + ": ";
        std::vector<std::wstring> const fields = split_tabs(line);
        if (fields.size() != 3)
            throw_invalid_input(at + "expected SOURCE, DESTINATION and KIND separated by tabs");
        manifest_item item;
        item.line = number;
        item.source_text = fields[0];
        std::replace(item.source_text.begin(), item.source_text.end(), L'/', L'\\');
        item.destination = fields[1];
        if (item.source_text.empty() || file_name_of(item.source_text).empty())
            throw_invalid_input(at + "the source names no file");
        if (item.destination.empty()) throw_invalid_input(at + "the destination folder is empty");
        auto const elements = path_elements(item.destination);
        std::wstring_view const first = elements.empty() ? std::wstring_view() : elements.front();
        // Catches a misspelt placeholder while packing. A destination that does not begin with <
        // passes here, yet extraction refuses it without --allow-outside.
        if (item.destination[0] == L'<' && !is_placeholder(first))
            throw_invalid_input(at + "unknown placeholder " + kiv::wide_to_utf8(first));
        if (!parse_kind(fields[2], item.kind))
            throw_invalid_input(at + "unknown kind '" + kiv::wide_to_utf8(fields[2]) + "'");
        item.source_file = source_file_of(folder, fields[0]);
        items.push_back(std::move(item));
    }
    return items;
}
