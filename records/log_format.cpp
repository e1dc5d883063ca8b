/*
 * Writes and reads the lines of the uninstall log. header_lines and record_line produce them;
 * read_comment_line and parse_record_line are their counterparts and must change together with
 * them. Header lines are recognised by their position as well as their text, so their order is
 * part of the format. Record lines are taken apart by line_scanner, which moves through a view of
 * the line, and the first item that does not fit makes the whole line malformed.
 */
#include "records/log_format.h"

#include "product/product.h"

#include <limits>

namespace kiv::log_format {

namespace {

constexpr std::wstring_view uninstall_key_prefix =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr std::wstring_view class_registration_text = L"HKEY_CLASSES_ROOT\\...";
constexpr std::wstring_view directx_update_text = L"DirectX Update";
constexpr std::wstring_view separator = L" -- ";

// The text written after the separator.
std::wstring record_text(log_record const& record) {
    // Three types have a fixed text, and whatever payload such a record holds is not written.
    switch (record.type) {
    case record_type::uninstall_key:
        return std::wstring(uninstall_key_prefix) + product_display_name();
    case record_type::class_registration: return std::wstring(class_registration_text);
    case record_type::directx_update: return std::wstring(directx_update_text);
    default: return record.payload;
    }
}

// At least four digits, lower-case, padded with zeros: "{:04}" and "{:04x}".
std::wstring zero_padded(std::uint64_t value, unsigned base) {
    std::wstring digits;
    // The loop runs at least once, so 0 gives "0" and then "0000"; 12345 keeps all five digits,
    // since four is only the minimum.
    do {
        digits.insert(digits.begin(), L"0123456789abcdef"[value % base]);
        value /= base;
    } while (value != 0);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), L'0');
    return digits;
}

// Reads items of a record line from left to right, white space skipped
// before each, as a stream extraction would.
class line_scanner {
public:
    // Keeps a view and a reference, so both the line and `blank` must outlive the scanner.
    line_scanner(std::wstring_view line, white_space const& blank) : rest_(line), blank_(blank) {}

    // A decimal integer with an optional sign.
    std::optional<std::int64_t> decimal() {
        skip();
        bool negative = false;
        if (!rest_.empty() && (rest_[0] == L'+' || rest_[0] == L'-')) {
            negative = rest_[0] == L'-';
            rest_.remove_prefix(1);
        }
        // No white space is skipped after the sign, so "- 5" is refused.
        auto value = digits(10);
        if (!value) return std::nullopt;
        // digits() returns at most 32 bits, so the value fits the signed type and can be negated.
        return negative ? -static_cast<std::int64_t>(*value) : static_cast<std::int64_t>(*value);
    }
    std::optional<std::uint64_t> hexadecimal() {
        skip();
        return digits(16);
    }
    std::optional<wchar_t> character() {
        skip();
        if (rest_.empty()) return std::nullopt;
        wchar_t c = rest_[0];
        rest_.remove_prefix(1);
        return c;
    }
    std::wstring_view word() {
        skip();
        std::size_t n = 0;
        while (n < rest_.size() && !blank_(rest_[n])) ++n;
        auto w = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return w;
    }
    std::wstring_view rest() {
        skip();
        return rest_;
    }

private:
    void skip() { rest_ = blank_.trim_front(rest_); }

    // At least one digit; values beyond 32 bits are refused as overflow.
    std::optional<std::uint64_t> digits(unsigned base) {
        // Stops at the first character that is no digit of the base and leaves it for the next
        // item. A "0x" prefix is not understood: "0x1f" reads as 0 with "x1f" left over.
        std::uint64_t value = 0;
        std::size_t n = 0;
        for (; n < rest_.size(); ++n) {
            wchar_t c = rest_[n];
            unsigned d;
            if (c >= L'0' && c <= L'9') d = static_cast<unsigned>(c - L'0');
            else if (base == 16 && c >= L'a' && c <= L'f') d = static_cast<unsigned>(c - L'a' + 10);
            else if (base == 16 && c >= L'A' && c <= L'F') d = static_cast<unsigned>(c - L'A' + 10);
            else break;
            value = value * base + d;
            // Testing after every digit keeps `value` small enough that the next multiplication
            // cannot overflow 64 bits, however long the number is.
            if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        }
        if (n == 0) return std::nullopt;
        rest_.remove_prefix(n);
        return value;
    }

    std::wstring_view rest_;
    white_space const& blank_;
};

// The text after the first `label` in `text`, trimmed on both sides.
std::optional<std::wstring_view> value_after(std::wstring_view text, std::wstring_view label,
                                             white_space const& blank) {
    auto at = text.find(label);
    if (at == std::wstring_view::npos) return std::nullopt;
    return blank.trim_back(blank.trim_front(text.substr(at + label.size())));
}

}  // namespace

std::vector<std::wstring> header_lines(std::wstring_view identity,
                                       std::wstring_view previous_identity,
                                       std::wstring_view install_folder,
                                       std::wstring_view shortcut_folder) {
    // The next installation reads this line back and takes what stands before "--" as its previous
    // identity, so an identity must not contain "--" itself.
    std::wstring install = L"// Install ";
    install += identity;
    if (!previous_identity.empty()) {
        install += L" -- Update (";
        install += previous_identity;
        install += L')';
    }
    // read_comment_line finds the version, install and path lines at places 0, 2, 3 and 4 of this
    // list; a line inserted among them would shift the rest.
    return {
        L"// Uninstall Log File v1",
        L"// ############ WARNING: Do not delete or modify this file. ############",
        install,
        L"// Install Path : " + std::wstring(install_folder),
        L"// Shortcut Path : " + std::wstring(shortcut_folder),
        L"// " + std::wstring(100, L'-'),
    };
}

std::wstring record_line(std::size_t position, log_record const& record) {
    // Type and detail share one number, the type in the upper part: type 1 with detail 2 is 258,
    // written "0102". The detail must stay below 256 or it would alter the type.
    const auto value = static_cast<std::uint32_t>(record.type) * 256 + record.detail;
    return zero_padded(position, 10) + L':' + zero_padded(value, 16) + L':' +
           (record.done ? L'1' : L'0') + std::wstring(separator) + record_text(record);
}

// The facet is taken from the member copy of the locale, which keeps it alive. `locale_` therefore
// has to be declared before `ctype_`, as members are initialised in that order.
white_space::white_space(std::locale const& loc)
    : locale_(loc), ctype_(std::use_facet<std::ctype<wchar_t>>(locale_)) {}

std::wstring_view white_space::trim_front(std::wstring_view text) const {
    std::size_t n = 0;
    while (n < text.size() && (*this)(text[n])) ++n;
    return text.substr(n);
}

std::wstring_view white_space::trim_back(std::wstring_view text) const {
    std::size_t n = text.size();
    while (n > 0 && (*this)(text[n - 1])) --n;
    return text.substr(0, n);
}

bool read_comment_line(std::size_t counter, std::wstring_view text, header_fields& header,
                       white_space const& blank) {
    switch (counter) {
    case 0: {
        constexpr std::wstring_view label = L"Uninstall Log File v";
        auto at = text.find(label);
        if (at == std::wstring_view::npos) return false;
        line_scanner scan(text.substr(at + label.size()), blank);
        auto value = scan.decimal();
        // The whole number is read and compared, so "v12" is refused and not mistaken for version
        // 1.
        if (!value || *value != version) return false;
        header.version = version;
        return true;
    }
    case 2: {
        auto at = text.find(L"Install");
        if (at == std::wstring_view::npos) return false;
        auto identity = text.substr(at + 7);
        // Cuts off the " -- Update (...)" part; when there is none, find gives npos and the whole
        // rest is kept.
        identity = identity.substr(0, identity.find(L"--"));
        header.previous_identity = blank.trim_back(blank.trim_front(identity));
        return true;
    }
    case 3:
    case 4: {
        auto value = value_after(text, counter == 3 ? L"Install Path : " : L"Shortcut Path : ", blank);
        if (!value) return false;
        (counter == 3 ? header.install_folder : header.shortcut_folder) = *value;
        return true;
    }
    default: return true;  // the warning line, and comments after the header
    }
}

std::optional<log_record> parse_record_line(std::wstring_view line, white_space const& blank) {
    line_scanner scan(line, blank);
    auto position = scan.decimal();
    // The position is only checked for being a number that is not negative; it is not compared
    // with the line's actual place.
    if (!position || *position < 0) return std::nullopt;
    // At the end of the line character() gives nothing, which also differs from ':', so a short
    // line is refused here.
    if (scan.character() != L':') return std::nullopt;
    auto value = scan.hexadecimal();
    // Types run from 0 to 7: "0102" is 258, thus type 1 and detail 2, while "0800" would be type 8
    // and is refused before the cast.
    if (!value || *value / 256 > 7) return std::nullopt;
    if (scan.character() != L':') return std::nullopt;
    auto done = scan.character();
    if (done != L'0' && done != L'1') return std::nullopt;
    // word() reads up to white space, so "--" must be followed by a blank or the line's end;
    // "--D:" does not pass.
    if (scan.word() != L"--") return std::nullopt;

    log_record record;
    record.type = static_cast<record_type>(*value / 256);
    record.detail = static_cast<std::uint8_t>(*value % 256);
    record.done = done == L'1';
    if (record.type != record_type::uninstall_key && record.type != record_type::class_registration)
        record.payload = scan.rest();
    return record;
}

}  // namespace kiv::log_format
