// The flags a message box is shown with, and its default caption.
#include "product/message_box.h"

#include <gtest/gtest.h>

// Checks two functions that work only from their arguments. One turns the requested flags and the
// owner's reading direction into the flags to show; the other picks a caption from a product name
// and a module path. Both are compared with literal results, so no message box is opened here.
TEST(message_box_flags, default_icons_reading_order_and_no_user_icon) {
    struct case_row {
        std::uint32_t flags;
        bool owner_right_to_left;
        std::uint32_t expected;
        char const* why;
    };
    for (auto row : {
             // The low hex digit selects the buttons and the next one the icon. A default icon is
             // added only if no icon bits came in: 0x03 becomes 0x23, but 0x14 stays. 0x80 counts
             // as an icon for 0x84, which therefore ends as 0x04, yet a bare 0x80 ends as 0x00.
             case_row{0x00, false, 0x30, "MB_OK gets the warning icon"},
             case_row{0x01, false, 0x31, "MB_OKCANCEL gets the warning icon"},
             case_row{0x03, false, 0x23, "MB_YESNOCANCEL gets the question icon"},
             case_row{0x04, false, 0x24, "MB_YESNO gets the question icon"},
             case_row{0x02, false, 0x02, "MB_ABORTRETRYIGNORE gets no icon"},
             case_row{0x05, false, 0x05, "MB_RETRYCANCEL gets no icon"},
             case_row{0x06, false, 0x06, "MB_CANCELTRYCONTINUE gets no icon"},
             case_row{0x40, false, 0x40, "MB_ICONINFORMATION stays"},
             case_row{0x35, false, 0x35, "running product: retry/cancel with warning"},
             case_row{0x124, false, 0x124, "exit confirmation keeps its icon and default button"},
             case_row{0x14, false, 0x14, "MB_YESNO | MB_ICONERROR keeps the error icon"},
             case_row{0x80, false, 0x00, "MB_USERICON is cleared"},
             case_row{0x84, false, 0x04, "MB_YESNO | MB_USERICON: cleared, no default added"},
             case_row{0x00, true, 0x100030, "right-to-left owner"},
             case_row{0x40 | 0x2000, true, 0x102040, "other bits stay (MB_TASKMODAL)"},
             case_row{0x100000, false, 0x100030, "a caller's own right-to-left reading stays"},
         }) {
        EXPECT_EQ(message_box_flags(row.flags, row.owner_right_to_left), row.expected) << row.why;
    }
}

TEST(default_caption_from, product_name_else_file_stem) {
    EXPECT_EQ(default_caption_from(L"Install", L"C:\\setup\\LumenixSetup.exe"), L"Install");
    EXPECT_EQ(default_caption_from(L"", L"C:\\setup\\LumenixSetup.exe"), L"LumenixSetup");
    // Only the last dot of the file name ends the stem, so "setup.v2" keeps its first dot and the
    // one in the folder "a.b" plays no part.
    EXPECT_EQ(default_caption_from(L"", L"C:\\a.b\\setup.v2.exe"), L"setup.v2");
    EXPECT_EQ(default_caption_from(L"", L"noextension"), L"noextension");
}
