/*
 * Works out a message box's flags and default caption without calling Windows, so the same rules
 * hold in every build.
 */
#include "product/message_box.h"

#include "text/file_name.h"

namespace {

// MessageBoxW flags (winuser.h).
constexpr std::uint32_t button_mask = 0x0F;
constexpr std::uint32_t ok_only = 0x00, ok_cancel = 0x01, yes_no_cancel = 0x03, yes_no = 0x04;
constexpr std::uint32_t icon_mask = 0xF0;
constexpr std::uint32_t icon_question = 0x20, icon_warning = 0x30, user_icon = 0x80;
constexpr std::uint32_t right_to_left_reading = 0x00100000;

}  // namespace

std::uint32_t message_box_flags(std::uint32_t flags, bool owner_right_to_left) {
    // The button type decides the missing icon: 0x01 becomes 0x31, 0x04 becomes 0x24. Other button
    // types stay without one.
    if ((flags & icon_mask) == 0) {
        switch (flags & button_mask) {
        case ok_only:
        case ok_cancel: flags |= icon_warning; break;
        case yes_no_cancel:
        case yes_no: flags |= icon_question; break;
        default: break;
        }
    }
    if (owner_right_to_left) flags |= right_to_left_reading;
    // The user icon counts as an icon above, so no default replaces it: 0x84 ends as 0x04, a box
    // with no icon.
    if ((flags & icon_mask) == user_icon) flags &= ~icon_mask;
    return flags;
}

std::wstring default_caption_from(std::wstring_view product_name, std::wstring_view program_path) {
    if (!product_name.empty()) return std::wstring(product_name);
    return std::wstring(kiv::file_stem(program_path));
}
