/*
 * Keeps a list of paths with the CRC-32 of what was written there, or no CRC for files found in
 * place, and converts it to and from a line-based text. An installation fills its own list with
 * add_written and add_found, then merge_earlier puts the older entries in front. Order matters,
 * because find searches from the back and so returns the newest note. The uninstaller's question
 * is answered by may_remove_user_file, which says no whenever proof is lacking.
 */
#include "records/file_sums.h"

#include "records/replaced_file.h"
#include "records/same_path.h"
#include "winsys/file_system.h"
#include "winsys/utf8_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kiv {

namespace {

constexpr std::string_view first_line = "Lumenix file sums 1";
constexpr std::string_view written_word = "written ";
constexpr std::string_view found_word = "found ";

std::optional<std::uint32_t> parse_crc(std::string_view digits) {
    std::uint32_t value = 0;
    // Exactly eight digits, as text() writes them; from_chars alone would also take fewer.
    if (digits.size() != 8) return std::nullopt;
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // from_chars stops at the first character that is no hexadecimal digit, so the end must be
    // checked too.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

void file_sums::add_written(std::wstring const& path, std::uint32_t crc) {
    // Dropping the older note first leaves one entry per path, whether it was noted as written or
    // as found.
    std::erase_if(entries_, [&](file_sum const& e) { return equal_as_paths(e.path, path); });
    entries_.push_back({path, crc});
}

void file_sums::add_found(std::wstring const& path) {
    std::erase_if(entries_, [&](file_sum const& e) { return equal_as_paths(e.path, path); });
    entries_.push_back({path, std::nullopt});
}

void file_sums::merge_earlier(file_sums const& earlier) {
    // The facts of this list's paths are gathered once, not again for each earlier entry they are
    // compared with.
    std::vector<path_facts> own;
    own.reserve(entries_.size());
    for (auto const& e : entries_) own.emplace_back(e.path);
    std::vector<file_sum> merged;
    for (auto const& old : earlier.entries_) {
        path_facts const facts(old.path);
        if (std::none_of(own.begin(), own.end(), [&](path_facts const& p) { return same_path(p, facts); }))
            merged.push_back(old);
    }
    // Own entries go last, where find meets them first.
    merged.insert(merged.end(), entries_.begin(), entries_.end());
    entries_ = std::move(merged);
}

file_sum const* file_sums::find(std::wstring const& path) const {
    // The pointer returned leads into `entries_` and is void after any change to the list.
    path_facts const facts(path);
    // The last entry for a path is the latest installation's.
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
        if (same_path(path_facts(e->path), facts)) return &*e;
    return nullptr;
}

std::string file_sums::text() const {
    std::string text(first_line);
    text += "\r\n";
    for (auto const& e : entries_) {
        if (e.crc) {
            // Eight digits and the closing NUL; a CRC of 0x1F is written as "0000001f", the fixed
            // width that parse relies on.
            char digits[9];
            std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(*e.crc));
            text += std::string(written_word) + digits + " ";
        } else {
            text += found_word;
        }
        text += wide_to_utf8(e.path) + "\r\n";
    }
    return text;
}

std::optional<file_sums> file_sums::parse(std::string_view text) {
    file_sums sums;
    bool first = true;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        // Every line must end in a line feed, so a file whose last line was cut is refused as a
        // whole instead of yielding a shortened path.
        if (end == std::string_view::npos) return std::nullopt;  // cut short
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (first) {
            if (line != first_line) return std::nullopt;
            first = false;
        } else if (line.starts_with(written_word)) {
            line.remove_prefix(written_word.size());
            auto const crc = parse_crc(line.substr(0, 8));
            // Eight digits, a space and at least one character of path make ten; the size is
            // tested before line[8] is read.
            if (!crc || line.size() < 10 || line[8] != ' ') return std::nullopt;
            sums.entries_.push_back({utf8_to_wide(line.substr(9)), crc});
        } else if (line.starts_with(found_word) && line.size() > found_word.size()) {
            sums.entries_.push_back({utf8_to_wide(line.substr(found_word.size())), std::nullopt});
        } else {
            return std::nullopt;
        }
    }
    // An empty text lacks even the format line and is refused, while the format line alone gives a
    // valid, empty list.
    if (first) return std::nullopt;
    return sums;
}

std::optional<file_sums> file_sums::read(std::wstring const& path) {
    std::ifstream in(native_path(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return parse(bytes);
}

bool file_sums::write(std::wstring const& path, std::wstring const& base) const {
    return replace_file_with(base, path, attribute_read_only | attribute_archive | attribute_not_content_indexed,
                             [this] { return text(); });
}

std::wstring file_sums_path(std::wstring const& log_path) {
    // For "D:\Apps\Uninstall.ulog" this gives "D:\Apps\Uninstall.sums".
    return wide_path(native_path(log_path).parent_path() / native_path(std::wstring(file_sums::file_name)));
}

bool may_remove_user_file(std::optional<file_sums> const& sums, std::wstring const& path,
                          std::optional<std::uint32_t> current_crc) {
    if (!sums || !current_crc) return false;
    file_sum const* entry = sums->find(path);
    // An entry without a CRC marks a file that was there before, so it is kept even though its
    // path is known.
    return entry && entry->crc && *entry->crc == *current_crc;
}

}  // namespace kiv
