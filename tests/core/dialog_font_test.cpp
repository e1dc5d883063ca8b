// The dialogs' font in the user's text size: points from a font's height,
// the size chosen, and the font field of a dialog template found and raised.
#include "ui/dialog_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Builds extended dialog templates byte by byte and checks that their font size is found and
// raised, along with the point arithmetic behind the new size. Everything is written through
// put_word(), low byte first, so the vector has the layout that font_size_offset() reads.
// dialog_template() adds a font only when the style asks for one. The tests compare whole vectors
// around follow_message_font(), so a change to any other byte fails.
void put_word(std::vector<std::byte>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::byte>(value & 0xFF));
    bytes.push_back(static_cast<std::byte>(value >> 8));
}

// The low word goes first: 0x40 becomes 40 00 00 00.
void put_dword(std::vector<std::byte>& bytes, std::uint32_t value) {
    put_word(bytes, static_cast<std::uint16_t>(value));
    put_word(bytes, static_cast<std::uint16_t>(value >> 16));
}

void put_text(std::vector<std::byte>& bytes, std::u16string_view text) {
    // The closing zero word is written even for empty text, so an empty name takes two bytes.
    for (char16_t c : text) put_word(bytes, c);
    put_word(bytes, 0);
}

struct template_shape {
    std::uint32_t style = 0x40;  // DS_SETFONT
    bool menu_by_ordinal = false;
    std::u16string_view class_name = u"";
    std::u16string_view title = u"Install";
};

// An extended dialog template's header up to its font, as windres writes
// it; the font gives 8 points of "MS Shell Dlg".
std::vector<std::byte> dialog_template(template_shape const& shape) {
    std::vector<std::byte> bytes;
    // Version 1 followed by 0xFFFF marks the extended form; the older form has neither.
    put_word(bytes, 1);
    put_word(bytes, 0xFFFF);
    put_dword(bytes, 0);            // help id
    put_dword(bytes, 0);            // extended style
    put_dword(bytes, shape.style);
    put_word(bytes, 0);             // no items
    // Position and size, four words; the header up to here is 26 bytes long.
    for (int i = 0; i < 4; ++i) put_word(bytes, 10);
    if (shape.menu_by_ordinal) {
        // 0xFFFF announces a number in place of a name. This takes four bytes where no menu takes
        // two, so all later fields move by two.
        put_word(bytes, 0xFFFF);
        put_word(bytes, 7);
    } else {
        put_word(bytes, 0);
    }
    put_text(bytes, shape.class_name);
    put_text(bytes, shape.title);
    // The font fields exist only with this style bit. In the default shape the size lies at offset
    // 46: 26 bytes of header, 2 for the menu, 2 for the class and 16 for "Install" with its zero.
    if (shape.style & 0x40) {
        put_word(bytes, 8);
        put_word(bytes, 400);
        bytes.push_back(std::byte{0});
        bytes.push_back(std::byte{1});
        put_text(bytes, u"MS Shell Dlg");
    }
    return bytes;
}

std::uint16_t word_at(std::vector<std::byte> const& bytes, std::size_t offset) {
    std::uint16_t value = 0;
    // Copied because the offset need not be aligned for a 16-bit read.
    std::memcpy(&value, bytes.data() + offset, 2);
    return value;
}

}  // namespace

TEST(dialog_font, points_of_a_font_height_round_halves_down) {
    struct case_ {
        int height, dpi, points;
    };
    // A point is 1/72 inch, so the result is the height without its sign times 72 / dpi: 17 at 144
    // gives 8.5 and becomes 8, while 18 at 120 gives 10.8 and becomes 11. A dpi of 0 gives 0 and
    // must not divide.
    case_ const cases[] = {
        {-11, 96, 8},  {11, 96, 8},    {-12, 96, 9},  {-16, 144, 8}, {-17, 144, 8}, {-18, 144, 9},
        {-14, 120, 8}, {-18, 120, 11}, {-16, 96, 12}, {-24, 192, 9}, {0, 96, 0},    {-12, 0, 0},
    };
    for (case_ const& c : cases) EXPECT_EQ(font_points(c.height, c.dpi), c.points) << c.height << " at " << c.dpi;
}

TEST(dialog_font, the_dialog_takes_the_larger_size_up_to_twice_its_own) {
    // A smaller or missing message font never shrinks the dialog; at the other end, 40 is held to
    // 16, twice the dialog's 8 points.
    EXPECT_EQ(dialog_points(8, 0), 8);
    EXPECT_EQ(dialog_points(8, 7), 8);
    EXPECT_EQ(dialog_points(8, 9), 9);
    EXPECT_EQ(dialog_points(8, 12), 12);
    EXPECT_EQ(dialog_points(8, 40), 16);
}

TEST(dialog_font, the_font_field_is_found_past_the_names_of_any_form) {
    template_shape const shapes[] = {
        {},
        {.menu_by_ordinal = true},
        {.class_name = u"LumenixFrame", .title = u""},
        {.title = u"Installation – Lumenix"},
    };
    for (template_shape const& shape : shapes) {
        std::vector<std::byte> bytes = dialog_template(shape);
        auto const offset = font_size_offset(bytes);
        ASSERT_TRUE(offset) << &shape - shapes;
        EXPECT_EQ(word_at(bytes, *offset), 8);
        EXPECT_EQ(word_at(bytes, *offset + 2), 400) << "the weight follows the size";
        follow_message_font(bytes, 12);
        EXPECT_EQ(word_at(bytes, *offset), 12);
        EXPECT_EQ(bytes, [&] {
            std::vector<std::byte> expected = dialog_template(shape);
            // Changing the low byte is enough, since 12 fits in it and the high byte is already 0.
            expected[*offset] = std::byte{12};
            return expected;
        }()) << "nothing else changes";
    }
}

TEST(dialog_font, a_template_without_a_font_or_of_another_form_stays_as_it_is) {
    std::vector<std::byte> const no_font = dialog_template({.style = 0});
    std::vector<std::byte> const sound = dialog_template({});
    std::vector<std::byte> old_form = sound;
    // Turns the signature 0xFFFF into 0xFF00.
    old_form[2] = std::byte{0};  // no extended signature
    // The cuts follow the default layout: 20 is inside the 26-byte header, 36 inside the title at
    // 30 to 45, and 47 leaves one byte of the size word at 46.
    std::vector<std::vector<std::byte>> const cases = {
        no_font,
        old_form,
        {sound.begin(), sound.begin() + 20},   // cut in the header
        {sound.begin(), sound.begin() + 36},   // cut in the title
        {sound.begin(), sound.begin() + 47},   // cut in the size
        {},
    };
    for (std::vector<std::byte> const& bytes : cases) {
        EXPECT_FALSE(font_size_offset(bytes)) << bytes.size();
        // With no field found, follow_message_font() has to leave the bytes alone.
        std::vector<std::byte> changed = bytes;
        follow_message_font(changed, 12);
        EXPECT_EQ(changed, bytes);
    }
}
