/*
 * Decides which languages are asked for a text and takes one text out of a string-table block,
 * working on plain data without any Windows call. text_language_order ranks the installer's own
 * language indices, while string_language_candidates ranks the LANGIDs found for one block.
 * string_block_entry builds on stored_block_entry and turns both an unreadable entry and a missing
 * translation into an empty string, which load_text takes as the sign to try the next language.
 */
#include "product/texts.h"

#include "product/languages.h"

#include <algorithm>
#include <utility>

std::vector<int> text_language_order(int index) {
    int const first = is_translated(index) ? index : english_index;
    std::vector<int> order{first};
    // French is the last resort, so a French request yields just French, an English one English
    // then French, and an untranslated index the same as English.
    if (first != french_index) {
        if (first != english_index) order.push_back(english_index);
        order.push_back(french_index);
    }
    return order;
}

std::vector<std::uint16_t> string_language_candidates(std::uint16_t langid,
                                                       std::span<std::uint16_t const> available) {
    std::uint16_t const primary = langid & 0x03FF;
    // For 0x0C07 the primary language is 0x07, which gives 0x0C07, 0x0407, 0x0007 and 0x0400 in
    // this order.
    std::uint16_t const preferred[] = {
        langid,
        static_cast<std::uint16_t>(primary | 0x0400),  // SUBLANG_DEFAULT
        primary,                                       // SUBLANG_NEUTRAL
        0x0400,                                        // LANG_NEUTRAL, SUBLANG_DEFAULT
    };
    std::vector<std::uint16_t> candidates;
    for (std::uint16_t candidate : preferred) {
        bool const exists = std::find(available.begin(), available.end(), candidate) != available.end();
        bool const listed = std::find(candidates.begin(), candidates.end(), candidate) != candidates.end();
        // For 0x0407 the exact language and its default sublanguage coincide; `listed` keeps it
        // from being tried twice.
        if (exists && !listed) candidates.push_back(candidate);
    }
    return candidates;
}

std::optional<std::wstring> stored_block_entry(std::span<std::byte const> block, unsigned entry) {
    // Little-endian 16-bit units; a trailing odd byte belongs to no unit.
    std::size_t const units = block.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint16_t>(std::to_integer<unsigned>(block[2 * i]) |
                                          std::to_integer<unsigned>(block[2 * i + 1]) << 8);
    };
    std::size_t at = 0;
    for (unsigned skipped = 0; skipped < entry; ++skipped) {
        if (at >= units) return std::nullopt;
        // A stored length may carry `at` past the end; the test before the next read catches that.
        at += 1 + std::size_t{unit(at)};
    }
    if (at >= units) return std::nullopt;
    std::size_t const length = unit(at++);
    // `at` is at most `units` here, so the subtraction cannot wrap.
    if (length > units - at) return std::nullopt;
    std::wstring text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) text += static_cast<wchar_t>(unit(at + i));
    return text;
}

std::wstring string_block_entry(std::span<std::byte const> block, unsigned entry) {
    std::optional<std::wstring> text = stored_block_entry(block, entry);
    if (!text || *text == L"#") return {};
    return std::move(*text);
}
