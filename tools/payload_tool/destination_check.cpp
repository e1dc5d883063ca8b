/*
 * Judges each destination from its text alone, without touching the disk, and gives the reason for
 * a refusal as words. check_destinations turns the first reason into an invalid-input failure, so
 * it has to run before extraction, on entries whose destinations still begin with their
 * placeholders.
 */
#include "tools/payload_tool/destination_check.h"

#include "payload/payload_destinations.h"
#include "text/path_text.h"
#include "tools/payload_tool/tool_failure.h"
#include "winsys/utf8_text.h"

#include <string_view>

namespace {

std::string quoted(std::wstring_view text) { return "\"" + kiv::wide_to_utf8(text) + "\""; }

bool names_no_file(std::wstring_view name) { return name == L".." || name == L"."; }

}  // namespace

std::string outside_reason(payload_entry const& entry) {
    std::wstring_view const folder = entry.destination;
    std::size_t first_end = 0;
    while (first_end < folder.size() && !is_path_separator(folder[first_end])) ++first_end;
    std::wstring_view const first = folder.substr(0, first_end);
    std::string const destination = "its destination " + quoted(folder);
    // A leading separator leaves the first element empty, so such a folder is refused here too; a
    // wholly empty destination goes on to the placeholder test.
    if (is_absolute_path(folder) || (first.empty() && !folder.empty())) return destination + " is an absolute folder";
    if (!is_placeholder(first)) {
        if (first.size() >= 2 && first.front() == L'<' && first.back() == L'>')
            return destination + " starts with the unknown placeholder " + quoted(first) +
                   ", which leaves it relative to the current folder";
        return destination + " starts with no placeholder, which leaves it relative to the current folder";
    }
    // Whole elements are compared, so a folder named "a..b" passes, while "<InstallPath>\Lang\.."
    // is refused although it would end inside the installation folder.
    for (std::wstring_view element : path_elements(folder.substr(first_end)))
        if (element == L"..") return destination + " climbs out of its folder with \"..\"";
    std::wstring_view const name = file_name_of(entry.source_path);
    if (names_no_file(name)) return "its file name " + quoted(name) + " names no file inside its folder";
    return {};
}

void check_destinations(std::vector<payload_entry> const& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string const reason = outside_reason(entries[i]);
        if (reason.empty()) continue;
        throw_invalid_input("entry " + std::to_string(i + 1) + ", " +
                            kiv::wide_to_utf8(file_name_of(entries[i].source_path)) + ": " + reason +
                            "; nothing was extracted (--allow-outside extracts it all the same)");
    }
}
