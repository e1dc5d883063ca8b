// The wizard's dialog templates in LumenixSetup.exe: every template with the
// style, size, font and controls that the frame, the pages and the About box
// rely on, and every one of them created as a window.
#include "dialog_template.h"
#include "resources/resource_ids.h"
#include "support/setup_module.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Compares the dialog resources of the setup module with one hand-written table, first as parsed
// template data and then as live windows. expected_dialogs() is what the two broad tests share:
// one reads each entry through read_dialog_template(), the other creates a window from it and
// walks the children. Both match controls by position, so the order of the rows counts as much as
// their contents. The remaining tests look at points the table leaves open, such as the texts of
// the about box and the loaded bitmap and icon. Windows are held in scope objects, because a
// failed ASSERT returns from the test and would otherwise leave them behind.
constexpr std::uint32_t page_style = 0x42000458;
// Part of each row's style, because the comparison is on the whole style word and not on single
// bits.
constexpr std::uint32_t child = WS_CHILD | WS_VISIBLE;

// Positions and sizes are in dialog units, as in the template, not in pixels. The id -1 can occur
// several times in one dialog, so a control is identified by its place in the list and not by its
// id.
struct expected_item {
    int id;
    wchar_t const* class_name;
    std::uint32_t style;
    short x, y, cx, cy;
    // An empty string differs from null: it is checked, and demands an empty text in the template.
    wchar_t const* text;  // null: set at run time, not checked
};

// Position, extended style and font have no field here, because the template test expects the same
// values of them for all dialogs.
struct expected_dialog {
    int id;
    std::uint32_t style;
    short cx, cy;
    wchar_t const* caption;
    std::vector<expected_item> items;
};

// The table is built on the first call and lives until the program ends, so references into it
// stay valid throughout a test.
std::vector<expected_dialog> const& expected_dialogs() {
    // A row holds id, class, complete style, x, y, cx, cy and text. The row with L"#137" is a
    // picture control at (3, 3), 58 by 105 units, whose text is the ordinal 137 in the form that
    // the template reader gives to ordinals. Adding a control to a template means adding its row
    // at the same place here.
    static std::vector<expected_dialog> const dialogs = {
        {IDD_MAIN, 0x92CC08C8, 273, 139, L"Install",
         {
             {IDOK, L"Button", child | WS_TABSTOP | BS_DEFPUSHBUTTON, 138, 118, 66, 14, L"Next >"},
             {IDC_BACK, L"Button", child | WS_TABSTOP | BS_PUSHBUTTON, 69, 118, 66, 14, L"< Back"},
             {IDCANCEL, L"Button", child | WS_TABSTOP | BS_PUSHBUTTON, 216, 118, 50, 14, L"Cancel"},
             {-1, L"Static", child | SS_BITMAP | SS_CENTERIMAGE, 3, 3, 58, 105, L"#137"},
             {IDC_PICTURE_BACKGROUND, L"Static", child | WS_CLIPSIBLINGS | SS_WHITERECT, -3, 0, 67, 112, L""},
             {IDC_SEPARATOR, L"Static", child | SS_ETCHEDHORZ, 1, 112, 272, 1, L""},
         }},
        {IDD_START, page_style, 251, 84, L"",
         {
             {IDC_LANGUAGE_LABEL, L"Static", child | WS_GROUP | SS_LEFT, 7, 9, 141, 8, nullptr},
             {IDC_LANGUAGE_LIST, L"ComboBoxEx32", child | WS_VSCROLL | WS_TABSTOP | 0x103, 149, 7, 95, 130, L""},
             {IDC_COPYRIGHT, L"Static", child | WS_GROUP | SS_RIGHT | SS_NOPREFIX, 7, 27, 237, 9, nullptr},
             {IDC_SITUATION, L"Static", child | WS_GROUP | SS_LEFT, 7, 38, 237, 27, nullptr},
             {IDC_STATUS, L"Static", child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 7, 67, 237, 16, nullptr},
         }},
        {IDD_MODE, page_style, 279, 82, L"",
         {
             {IDC_MODE_GROUP, L"Button", child | BS_GROUPBOX, 7, 7, 265, 46, nullptr},
             {IDC_QUICK, L"Button", child | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 14, 21, 249, 8, nullptr},
             {IDC_ADVANCED, L"Button", child | BS_AUTORADIOBUTTON, 14, 36, 249, 8, nullptr},
             {IDC_STATUS, L"Static", child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 7, 64, 265, 16, nullptr},
         }},
        {IDD_OPTIONS, page_style, 278, 116, L"",
         {
             {IDC_FOLDER_GROUP, L"Button", child | BS_GROUPBOX, 7, 7, 264, 52, nullptr},
             {IDC_FOLDER_LABEL, L"Static", child | WS_GROUP | SS_LEFT, 16, 23, 245, 8, nullptr},
             {IDC_FOLDER, L"Edit", child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 16, 39, 177, 12, L""},
             {IDC_BROWSE, L"Button", child | WS_TABSTOP | BS_PUSHBUTTON, 198, 38, 63, 14, nullptr},
             {IDC_START_MENU_SHORTCUT, L"Button", child | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 70, 264, 8, nullptr},
             {IDC_DESKTOP_SHORTCUT, L"Button", child | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 82, 264, 8, nullptr},
             {IDC_STATUS, L"Static", child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 7, 98, 264, 16, nullptr},
         }},
        {IDD_INSTALL, page_style, 219, 97, L"",
         {
             {IDC_LOG_NAME, L"Static", child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 7, 7, 0, 0, nullptr},
             {IDC_LOG, L"Edit", child | WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | 0x8C4, 7, 7, 205, 54, L""},
             {IDC_PROGRESS, L"msctls_progress32", child | WS_BORDER | PBS_SMOOTH, 7, 67, 205, 10, L""},
             {IDC_STATUS, L"Static", child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 7, 80, 205, 16, nullptr},
         }},
        {IDD_END, page_style, 242, 56, L"",
         {
             {IDC_RESULT, L"Static", child | WS_GROUP | SS_LEFT, 7, 7, 228, 27, nullptr},
             {IDC_STATUS, L"Static", child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 7, 39, 228, 16, nullptr},
         }},
        {IDD_ABOUT, 0x82C800C8, 192, 141, L"About '{0}'",
         {
             {IDOK, L"Button", child | WS_TABSTOP | BS_DEFPUSHBUTTON, 70, 121, 50, 14, L"OK"},
             {-1, L"Static", child | SS_ICON, 9, 6, 20, 20, L"#128"},
             {IDC_ABOUT_VERSION, L"Static", child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 44, 6, 139, 8, nullptr},
             {IDC_ABOUT_COPYRIGHT, L"Static", child | WS_GROUP | SS_LEFT | SS_NOPREFIX, 44, 18, 139, 8, nullptr},
             {-1, L"Static", child | WS_GROUP | SS_CENTER | SS_NOPREFIX, 29, 38, 134, 24, nullptr},
             {-1, L"Static", child | WS_GROUP | SS_CENTER | SS_NOPREFIX, 29, 66, 134, 8, nullptr},
             {-1, L"Static", child | WS_GROUP | SS_CENTER | SS_NOPREFIX, 29, 78, 134, 8, nullptr},
             {-1, L"Static", child | WS_GROUP | SS_CENTER | SS_NOPREFIX, 29, 90, 134, 8, nullptr},
             {-1, L"Static", child | WS_GROUP | SS_CENTER | SS_NOPREFIX, 29, 102, 134, 8, nullptr},
         }},
    };
    return dialogs;
}

// Window class names ignore case, so "BUTTON" and "Button" are the same class. The length -1
// stands for a null-terminated string. A failed comparison returns 0, which is not CSTR_EQUAL, and
// so counts as a different class.
bool same_class(std::wstring const& a, wchar_t const* b) {
    return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

// TRUE for WM_INITDIALOG lets the system set the default focus, and FALSE leaves the other
// messages to the default handling. No text or state is set here, so the windows show what the
// template alone gives.
INT_PTR CALLBACK plain_dialog_procedure(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// A dialog window destroyed at the end of the scope.
struct dialog_window {
    // Null when the creation failed. The destructor then does nothing, so a holder can be filled
    // first and asserted afterwards.
    HWND hwnd;
    ~dialog_window() {
        if (hwnd)
            DestroyWindow(hwnd);
    }
};

}  // namespace

// Works on the resource data alone, with no window created. A missing template or a wrong number
// of controls ends the whole test, while a wrong value is reported and the comparison goes on.
TEST(dialog_templates, every_template_has_its_style_size_font_and_controls) {
    for (auto const& expected : expected_dialogs()) {
        SCOPED_TRACE(testing::Message() << "template " << expected.id);
        auto dialog = read_dialog_template(setup_module(), expected.id);
        ASSERT_TRUE(dialog.has_value());
        EXPECT_EQ(dialog->style, expected.style);
        EXPECT_EQ(dialog->ex_style, 0u);
        EXPECT_EQ(dialog->x, 0);
        EXPECT_EQ(dialog->y, 0);
        EXPECT_EQ(dialog->cx, expected.cx);
        EXPECT_EQ(dialog->cy, expected.cy);
        EXPECT_EQ(dialog->caption, expected.caption);
        EXPECT_EQ(dialog->point_size, 8);
        EXPECT_EQ(dialog->font, L"MS Shell Dlg");
        // This has to be an ASSERT: the loop indexes both lists with the same i and would read
        // past the end of a template with fewer controls.
        ASSERT_EQ(dialog->items.size(), expected.items.size());
        for (std::size_t i = 0; i < expected.items.size(); ++i) {
            auto const& want = expected.items[i];
            auto const& item = dialog->items[i];
            // The index is in the trace because the id may not be enough: six controls of the
            // about box have the id -1.
            SCOPED_TRACE(testing::Message() << "control " << want.id << " at " << i);
            EXPECT_EQ(item.id, want.id);
            // The message narrows the name character by character, which keeps the ASCII names of
            // window classes readable.
            EXPECT_TRUE(same_class(item.class_name, want.class_name))
                << std::string(item.class_name.begin(), item.class_name.end());
            // The macro prints the values in decimal; the message repeats them in hex, where the
            // differing style bits can be seen.
            EXPECT_EQ(item.style, want.style) << std::hex << item.style << " " << want.style;
            EXPECT_EQ(item.ex_style, 0u);
            EXPECT_EQ(item.x, want.x);
            EXPECT_EQ(item.y, want.y);
            EXPECT_EQ(item.cx, want.cx);
            EXPECT_EQ(item.cy, want.cy);
            if (want.text) {
                EXPECT_EQ(item.text, want.text);
            }
        }
    }
}

TEST(dialog_templates, the_about_box_carries_five_lines_of_address_and_contacts) {
    auto about = read_dialog_template(setup_module(), IDD_ABOUT);
    ASSERT_TRUE(about.has_value());
    ASSERT_EQ(about->items.size(), 9u);
    // Two line breaks make three lines in one control, which fits its height of 24 units where the
    // single lines have 8.
    EXPECT_EQ(std::count(about->items[4].text.begin(), about->items[4].text.end(), L'\n'), 2);
    EXPECT_NE(about->items[4].text.find(L"Veltrand Works"), std::wstring::npos);
    EXPECT_EQ(about->items[5].text, L"https://www.veltrand-works.example/");
    for (std::size_t i = 6; i < 9; ++i)
        EXPECT_FALSE(about->items[i].text.empty()) << i;
}

// Shows what the data cannot: that the control classes are registered and the controls really come
// into being. A failure appears either as a null dialog or as a gap in the list of ids.
TEST(dialog_templates, every_dialog_is_created_with_its_controls) {
    // ComboBoxEx32 and msctls_progress32 come from the common controls library and must be
    // registered before a dialog that uses them is created.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_USEREX_CLASSES | ICC_PROGRESS_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&classes));
    // A hidden window that serves as parent or owner of the dialogs, since a child window cannot
    // be created without a parent. It is declared outside the loop, so each dialog is destroyed
    // before it.
    dialog_window host{CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr)};
    ASSERT_TRUE(host.hwnd);
    for (auto const& expected : expected_dialogs()) {
        SCOPED_TRACE(testing::Message() << "template " << expected.id);
        dialog_window dialog{CreateDialogParamW(setup_module(), MAKEINTRESOURCEW(expected.id), host.hwnd,
                                                plain_dialog_procedure, 0)};
        ASSERT_TRUE(dialog.hwnd) << GetLastError();
        std::vector<int> ids;
        // Goes through the direct children from the top of the z-order down, which is expected to
        // be the order of the template. Windows that a control creates inside itself are not met
        // here.
        for (HWND control = GetWindow(dialog.hwnd, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
            ids.push_back(GetDlgCtrlID(control));
            wchar_t name[64] = {};
            GetClassNameW(control, name, 64);
            // The current control is already in ids, so its index is the size less one. The
            // minimum keeps surplus controls within the table: with 6 rows, a seventh control is
            // compared with row 5, and the comparison of the ids below reports it.
            auto const& want = expected.items[std::min(ids.size(), expected.items.size()) - 1];
            EXPECT_TRUE(same_class(name, want.class_name)) << "control " << ids.back();
        }
        std::vector<int> expected_ids;
        for (auto const& item : expected.items)
            expected_ids.push_back(item.id);
        // One comparison covers number, order and values, so a missing, surplus or swapped control
        // fails here.
        EXPECT_EQ(ids, expected_ids);
    }
}

// In the table the background spans -3 to 64 across, of which 0 to 64 is visible, and the picture
// spans 3 to 61: 3 units stay free on either side.
TEST(dialog_templates, the_frame_shows_the_picture_centred_in_its_strip) {
    dialog_window frame{CreateDialogParamW(setup_module(), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                                           plain_dialog_procedure, 0)};
    ASSERT_TRUE(frame.hwnd);
    HWND picture = GetWindow(frame.hwnd, GW_CHILD);
    // The picture has no id of its own, but it is the only control of this template with -1. The
    // loop has no body; it just moves the handle on, and ends with null when nothing matches.
    for (; picture && GetDlgCtrlID(picture) != -1; picture = GetWindow(picture, GW_HWNDNEXT)) {
    }
    ASSERT_TRUE(picture);
    // The control loaded this bitmap from the ordinal in its template. The handle is only
    // borrowed, so the test does not delete it.
    auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_TRUE(bitmap);
    BITMAP info{};
    ASSERT_TRUE(GetObjectW(bitmap, sizeof info, &info));
    // With dialog base units of 6 by 13 pixels, the control of 58 by 105 units measures 58 * 6 / 4
    // = 87 by 105 * 13 / 8 = 170.6 pixels, which is the size of the bitmap.
    EXPECT_EQ(info.bmWidth, 87);
    EXPECT_EQ(info.bmHeight, 171);
    // The control keeps its size in the template, whatever the picture's size.
    RECT expected{3, 3, 3 + 58, 3 + 105};
    // The dialog converts the units itself, because the result depends on its font; fixed pixel
    // numbers would hold for one display setting only.
    ASSERT_TRUE(MapDialogRect(frame.hwnd, &expected));
    RECT actual{};
    GetWindowRect(picture, &actual);
    // GetWindowRect gives screen coordinates. The rectangle is mapped as two points into the
    // client area of the frame, where the expected one already lies.
    MapWindowPoints(nullptr, frame.hwnd, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
    // The picture lies above its white background.
    HWND background = GetDlgItem(frame.hwnd, IDC_PICTURE_BACKGROUND);
    bool picture_first = false;
    // The walk starts at the top of the z-order and stops at the background, so a window met on
    // the way lies above it.
    for (HWND w = GetWindow(frame.hwnd, GW_CHILD); w && w != background; w = GetWindow(w, GW_HWNDNEXT))
        picture_first = picture_first || w == picture;
    EXPECT_TRUE(picture_first);
}

TEST(dialog_templates, the_about_box_shows_the_application_icon) {
    dialog_window about{CreateDialogParamW(setup_module(), MAKEINTRESOURCEW(IDD_ABOUT), nullptr,
                                           plain_dialog_procedure, 0)};
    ASSERT_TRUE(about.hwnd);
    // The icon shares the id -1 with five texts, so GetDlgItem cannot single it out. It is reached
    // as the control right after the OK button, as in the table.
    HWND icon = GetWindow(GetDlgItem(about.hwnd, IDOK), GW_HWNDNEXT);
    ASSERT_TRUE(icon);
    // Null would mean that the control exists but holds no icon.
    EXPECT_TRUE(SendMessageW(icon, STM_GETICON, 0, 0));
}
