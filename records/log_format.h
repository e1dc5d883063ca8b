// The lines of the uninstall log file "Uninstall.ulog": how the header and
// the records are written, and how a line read back is understood. The
// product's uninstaller and every later version of this installer read these
// lines, so they are fixed to the character.
#pragma once

#include "records/log_record.h"

#include <cstddef>
#include <cstdint>
#include <locale>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::log_format {

inline constexpr std::wstring_view file_name = L"Uninstall.ulog";
inline constexpr std::uint32_t version = 1;

// The six header lines, without line ends. `previous_identity` names the
// installation that this one updates, or is empty.
std::vector<std::wstring> header_lines(std::wstring_view identity,
                                       std::wstring_view previous_identity,
                                       std::wstring_view install_folder,
                                       std::wstring_view shortcut_folder);

// "0005:0102:1 -- D:\Apps\Lumenix 8\Uninstall.exe" for the record at
// `position` of the written list.
std::wstring record_line(std::size_t position, log_record const& record);

// White space as the reader sees it: characters classed as space or blank by
// a locale (the user's, in the installer).
class white_space {
public:
    explicit white_space(std::locale const& loc);
    bool operator()(wchar_t c) const { return ctype_.is(std::ctype_base::space | std::ctype_base::blank, c); }
    std::wstring_view trim_front(std::wstring_view text) const;
    std::wstring_view trim_back(std::wstring_view text) const;

private:
    std::locale locale_;
    std::ctype<wchar_t> const& ctype_;
};

// What the comment lines of the header give.
struct header_fields {
    std::uint32_t version = 0;
    std::wstring previous_identity;
    std::wstring install_folder;   // as written; the reader checks that it exists
    std::wstring shortcut_folder;
};

// Handles the comment line read at `counter` (0 for the first line that is
// not empty), given its text after the leading "/" characters and white
// space. False when a text that the line must hold is missing.
bool read_comment_line(std::size_t counter, std::wstring_view text, header_fields& header,
                       white_space const& blank);

// The record of a line that is not a comment (trailing white space already
// removed); nothing when the line is malformed. The payload of the two
// registry records is not kept.
std::optional<log_record> parse_record_line(std::wstring_view line, white_space const& blank);

}  // namespace kiv::log_format
