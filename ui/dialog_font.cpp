#include "ui/dialog_font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint16_t extended_signature = 0xFFFF;
constexpr std::uint32_t ds_setfont = 0x40;
// dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy.
constexpr std::size_t extended_header_size = 26;
constexpr std::size_t style_offset = 12;

std::optional<std::uint16_t> word_at(std::span<std::byte const> bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 2);  // templates are little-endian, as is Windows
    return value;
}

// Past a name or ordinal field (the menu, the class, the title): a 0 word,
// 0xFFFF and an ordinal, or a string ending in a 0 word.
std::optional<std::size_t> skip_name(std::span<std::byte const> bytes, std::size_t offset) {
    auto const first = word_at(bytes, offset);
    if (!first) return std::nullopt;
    if (*first == 0xFFFF) return word_at(bytes, offset + 2) ? std::optional(offset + 4) : std::nullopt;
    for (;; offset += 2) {
        auto const unit = word_at(bytes, offset);
        if (!unit) return std::nullopt;
        if (*unit == 0) return offset + 2;
    }
}

}  // namespace

int font_points(int height, int dpi) {
    if (height == 0 || dpi <= 0) return 0;
    std::int64_t const twice = 2 * std::int64_t{height < 0 ? -height : height} * 72;
    // The nearest whole size, a half down: ceil((2 * h * 72 - dpi) / (2 * dpi)).
    std::int64_t const numerator = twice - dpi;
    std::int64_t const denominator = 2 * std::int64_t{dpi};
    return static_cast<int>(numerator <= 0 ? 0 : (numerator + denominator - 1) / denominator);
}

int dialog_points(int template_points, int message_points) {
    return std::clamp(message_points, template_points, 2 * template_points);
}

std::optional<std::size_t> font_size_offset(std::span<std::byte const> dialog_template) {
    if (word_at(dialog_template, 0) != 1 || word_at(dialog_template, 2) != extended_signature) return std::nullopt;
    if (dialog_template.size() < extended_header_size) return std::nullopt;
    std::uint32_t style = 0;
    std::memcpy(&style, dialog_template.data() + style_offset, 4);
    if (!(style & ds_setfont)) return std::nullopt;
    std::optional<std::size_t> offset = extended_header_size;
    for (int field = 0; field < 3 && offset; ++field) offset = skip_name(dialog_template, *offset);
    if (!offset || !word_at(dialog_template, *offset)) return std::nullopt;
    return offset;
}

void follow_message_font(std::span<std::byte> dialog_template, int message_points) {
    auto const offset = font_size_offset(dialog_template);
    if (!offset) return;
    auto const own = *word_at(dialog_template, *offset);
    auto const shown = static_cast<std::uint16_t>(dialog_points(own, message_points));
    std::memcpy(dialog_template.data() + *offset, &shown, 2);
}
