// The frame at another display scale (as when it moves to another screen)
// and in a right-to-left language: mirrored frame and pages, chosen live or
// from the start, and back.
#include "frame_fixture.h"
#include "frame_layout.h"

#include "ui/display_scale.h"
#include "ui/dlg_start.h"
#include "ui/wizard_rules.h"
#include "language/language.h"

#include <string>

#include <vector>

namespace {

// Checks a live wizard frame by measuring its windows, fonts and pictures, changing one condition
// and measuring again. The direction tests either switch the language on the standing frame or
// destroy it, set the language and create it anew. The scale test sends WM_DPICHANGED itself, so
// it needs no second screen. The last test enlarges the system's message font between two frames
// and measures whether the texts still fit. The tests work on the fixture's frame, so baselines
// have to be read before the change, while the old layout still stands.
constexpr int english = 1, arabic = 21;

// Takes a long because the fields of RECT and SIZE are LONG, and narrows it for scale_between. A
// width of 100 taken from 96 to 144 comes to 150.
int scaled(long value, int from, int to) { return scale_between(static_cast<int>(value), from, to); }

}  // namespace

TEST_F(frame_test, arabic_chosen_mirrors_the_frame_and_its_pages_and_english_turns_them_back) {
    // Asks for the handles anew at each call instead of keeping one list, so the check still looks
    // at the current windows if a language change replaces some of them.
    auto const all_windows = [&] {
        std::vector<HWND> windows{frame};
        for (int index = 0; index < wizard_page_count; ++index) windows.push_back(page(index));
        windows.push_back(page_item(start_page, IDC_LANGUAGE_LIST));
        windows.push_back(GetDlgItem(frame, IDOK));
        return windows;
    };
    for (HWND window : all_windows()) EXPECT_FALSE(mirrored(window));
    POINT origin{0, 0};
    // Has to run before the switch: in a mirrored window client x = 0 lies at the right edge, so
    // the same call afterwards would give the top-right corner. mirror_of relies on this being the
    // left edge.
    ClientToScreen(frame, &origin);
    RECT const client = [&] { RECT r{}; GetClientRect(frame, &r); return r; }();
    RECT const strip = screen_rect(GetDlgItem(frame, IDC_PICTURE_BACKGROUND));
    RECT const next = screen_rect(GetDlgItem(frame, IDOK));
    RECT const list = screen_rect(page_item(start_page, IDC_LANGUAGE_LIST));
    // Taken relative to the parent, unlike the screen rectangles above, because this one is
    // expected to stay equal while those flip.
    RECT const page_area = window_rect_in_parent(page(install_page));

    get_start_page().change_language(arabic);
    for (HWND window : all_windows()) EXPECT_TRUE(mirrored(window));
    EXPECT_FALSE(mirrored(GetDlgItem(frame, -1))) << "the picture is drawn as it is";
    // Every window sits where its mirror image across the client area is.
    auto const mirror_of = [&](RECT r) {
        // Left and right change places, so the width is kept. With origin.x 100 and a client width
        // of 600, a button at 500 to 580 on the screen ends 480 from the client's left edge; its
        // image runs from 100 + 600 - 480 = 220 to 100 + 600 - 400 = 300.
        return RECT{origin.x + client.right - (r.right - origin.x), r.top, origin.x + client.right - (r.left - origin.x),
                    r.bottom};
    };
    for (auto [window, before] : {std::pair{GetDlgItem(frame, IDC_PICTURE_BACKGROUND), strip},
                                  std::pair{GetDlgItem(frame, IDOK), next}}) {
        RECT const now = screen_rect(window);
        RECT const expected = mirror_of(before);
        EXPECT_EQ(now.left, expected.left);
        EXPECT_EQ(now.right, expected.right);
        EXPECT_EQ(now.top, expected.top);
    }
    EXPECT_GT(screen_rect(GetDlgItem(frame, IDC_BACK)).left, screen_rect(GetDlgItem(frame, IDOK)).right)
        << "Back on the right of Next";
    // Inside a mirrored page its controls are mirrored too.
    RECT const page_now = screen_rect(page(start_page));
    RECT const list_now = screen_rect(page_item(start_page, IDC_LANGUAGE_LIST));
    // Compares the gap on each side of the list in screen coordinates, where left is left whatever
    // the layout; the smaller gap tells which side the list is on.
    EXPECT_LT(list_now.left - page_now.left, page_now.right - list_now.right) << "the list on the left";
    RECT const page_area_now = window_rect_in_parent(page(install_page));
    EXPECT_TRUE(EqualRect(&page_area, &page_area_now)) << "the pages fill the same area";
    EXPECT_EQ(flag_image_size(page(start_page)).cx, 18);

    get_start_page().change_language(english);
    for (HWND window : all_windows()) EXPECT_FALSE(mirrored(window));
    // Compared with the rectangle from before the first switch, so a control that drifts by even
    // one pixel on the way there and back fails.
    RECT const list_back = screen_rect(page_item(start_page, IDC_LANGUAGE_LIST));
    EXPECT_TRUE(EqualRect(&list, &list_back));
    RECT const strip_back = screen_rect(GetDlgItem(frame, IDC_PICTURE_BACKGROUND));
    EXPECT_TRUE(EqualRect(&strip, &strip_back));
}

TEST_F(frame_test, a_frame_made_in_arabic_is_mirrored_from_the_start) {
    RECT const page_area = window_rect_in_parent(page(start_page));
    SIZE const size = outer_size(frame);
    destroy_frame();
    // Set between the two calls so that the new frame is built in Arabic, without the live change
    // the test above goes through.
    kiv::set_language(arabic);
    create_frame();
    EXPECT_TRUE(mirrored(frame));
    for (int index = 0; index < wizard_page_count; ++index) EXPECT_TRUE(mirrored(page(index))) << index;
    EXPECT_TRUE(mirrored(page_item(options_page, IDC_FOLDER)));
    EXPECT_FALSE(mirrored(GetDlgItem(frame, -1)));
    RECT const area = window_rect_in_parent(page(start_page));
    EXPECT_TRUE(EqualRect(&page_area, &area));
    EXPECT_EQ(outer_size(frame).cx, size.cx);
    RECT const frame_now = screen_rect(frame);
    RECT const grip = screen_rect(GetDlgItem(frame, IDC_SIZE_GRIP));
    EXPECT_LT(grip.left - frame_now.left, frame_now.right - grip.right) << "the grip in the bottom-left corner";
}

TEST_F(frame_test, a_move_to_a_screen_of_150_percent_scales_layout_fonts_pictures_and_minimum) {
    // Stops the test at any other scale, since the expected values below are all worked out from
    // 96.
    ASSERT_EQ(get_main_frame().dpi(), 96);
    SIZE const size = outer_size(frame);
    SIZE const minimum = minimum_track_size(frame);
    RECT const next = window_rect_in_parent(GetDlgItem(frame, IDOK));
    RECT const status = window_rect_in_parent(page_item(start_page, IDC_STATUS));
    RECT client_before{}, page_before{};
    GetClientRect(frame, &client_before);
    GetClientRect(page(start_page), &page_before);
    long const font = font_height(GetDlgItem(frame, IDOK));
    SIZE const picture = picture_size(frame);
    RECT const outer = screen_rect(frame);

    // Plays the system's part in a change of screen. Both halves of WPARAM carry the new DPI and
    // LPARAM points to the suggested rectangle, which may be a local because SendMessageW returns
    // only after the frame has handled it. The size is always scaled from the first one measured
    // at 96, so going back to 96 suggests exactly that size, whatever resizing came between.
    auto const move_to = [&](int dpi) {
        RECT suggested{outer.left, outer.top, outer.left + scaled(size.cx, 96, dpi),
                       outer.top + scaled(size.cy, 96, dpi)};
        SendMessageW(frame, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    };
    move_to(144);
    EXPECT_EQ(get_main_frame().dpi(), 144);
    EXPECT_EQ(outer_size(frame).cx, scaled(size.cx, 96, 144));
    EXPECT_EQ(outer_size(frame).cy, scaled(size.cy, 96, 144));
    EXPECT_EQ(minimum_track_size(frame).cx, scaled(minimum.cx, 96, 144));
    EXPECT_EQ(minimum_track_size(frame).cy, scaled(minimum.cy, 96, 144));
    // Each window keeps its anchored distances, scaled; the suggested size
    // may give the client area a little more, which the anchors spread.
    RECT client{};
    GetClientRect(frame, &client);
    RECT const next_now = window_rect_in_parent(GetDlgItem(frame, IDOK));
    // Next is measured from the right and bottom edges it is anchored to, not from the left and
    // top. The two pixels allow for rounding and for the slightly larger client area.
    EXPECT_NEAR(client.right - next_now.right, scaled(client_before.right - next.right, 96, 144), 2);
    EXPECT_NEAR(client.bottom - next_now.bottom, scaled(client_before.bottom - next.bottom, 96, 144), 2);
    EXPECT_NEAR(next_now.right - next_now.left, scaled(next.right - next.left, 96, 144), 2);
    RECT page_client{};
    GetClientRect(page(start_page), &page_client);
    RECT const status_now = window_rect_in_parent(page_item(start_page, IDC_STATUS));
    EXPECT_NEAR(status_now.left, scaled(status.left, 96, 144), 2);
    EXPECT_NEAR(page_client.bottom - status_now.bottom, scaled(page_before.bottom - status.bottom, 96, 144), 2);
    EXPECT_EQ(font_height(GetDlgItem(frame, IDOK)), scaled(font, 96, 144));
    // Uses the height read from the Next button as the baseline here too, so it also requires the
    // page's text and the frame's buttons to share one font height.
    EXPECT_EQ(font_height(page_item(start_page, IDC_STATUS)), scaled(font, 96, 144));
    EXPECT_EQ(picture_size(frame).cx, scaled(picture.cx, 96, 144));
    EXPECT_EQ(picture_size(frame).cy, scaled(picture.cy, 96, 144));
    // 18 pixels at 96 DPI times 144 / 96 gives 27.
    EXPECT_EQ(flag_image_size(page(start_page)).cx, 27);
    EXPECT_EQ(flag_image_size(page(start_page)).cy, 18);
    // The pages still fill the area beside the picture, above the separator.
    RECT const area = window_rect_in_parent(page(install_page));
    EXPECT_EQ(area.left, window_rect_in_parent(GetDlgItem(frame, IDC_PICTURE_BACKGROUND)).right);
    EXPECT_EQ(area.right, client.right);
    EXPECT_EQ(area.bottom, window_rect_in_parent(GetDlgItem(frame, IDC_SEPARATOR)).top);
    // Resized there, the anchors still hold.
    SIZE const at_144 = outer_size(frame);
    SetWindowPos(frame, nullptr, 0, 0, at_144.cx + 30, at_144.cy + 15, SWP_NOMOVE | SWP_NOZORDER);
    // Anchored right and bottom, the button moves by the whole growth: 30 to the right and 15
    // down. No tolerance is needed, as nothing is scaled in this step.
    EXPECT_EQ(window_rect_in_parent(GetDlgItem(frame, IDOK)).left, next_now.left + 30);
    EXPECT_EQ(window_rect_in_parent(GetDlgItem(frame, IDOK)).top, next_now.top + 15);

    move_to(96);
    EXPECT_EQ(get_main_frame().dpi(), 96);
    // Exact, unlike the positions below: a minimum that gathered rounding errors from one scale
    // change to the next would show here.
    EXPECT_EQ(minimum_track_size(frame).cx, minimum.cx) << "back at the same minimum";
    EXPECT_EQ(minimum_track_size(frame).cy, minimum.cy);
    EXPECT_EQ(font_height(GetDlgItem(frame, IDOK)), font);
    EXPECT_EQ(flag_image_size(page(start_page)).cx, 18);
    RECT const next_back = window_rect_in_parent(GetDlgItem(frame, IDOK));
    EXPECT_NEAR(next_back.left, next.left, 2);
    EXPECT_NEAR(next_back.top, next.top, 2);
}

namespace {

// The user's message font set to `points` for this program while it lives.
class message_font_of {
public:
    explicit message_font_of(int points) {
        // Windows requires the structure's size in cbSize before the call; the copy in `larger`
        // takes it over for the second call.
        earlier_.cbSize = sizeof earlier_;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof earlier_, &earlier_, 0);
        NONCLIENTMETRICSW larger = earlier_;
        // A negative height asks for the height of the characters without the internal leading. 12
        // points give MulDiv(12, 96, 72) = 16, so -16, the value the test expects at 96 DPI.
        larger.lfMessageFont.lfHeight = -MulDiv(points, 96, 72);
        // The last argument, 0, neither writes the change to the user's profile nor announces it
        // to other windows. A frame therefore has to be created after this to be sure of the new
        // font.
        set_ = SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof larger, &larger, 0) != FALSE;
    }
    ~message_font_of() { SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof earlier_, &earlier_, 0); }
    // A copy would put the earlier font back when it is destroyed, while the first object still
    // counts on the larger one.
    message_font_of(message_font_of const&) = delete;
    message_font_of& operator=(message_font_of const&) = delete;
    // False when the system refused the change; a test has to ask, since the constructor reports
    // nothing else.
    bool set() const { return set_; }

private:
    NONCLIENTMETRICSW earlier_{};
    bool set_ = false;
};

// The width `control`'s one-line text needs in its font.
int text_width(HWND control) {
    std::wstring const text = text_of(control);
    HDC const dc = GetDC(control);
    // A DC from GetDC starts with the system's default font, so without this the text would be
    // measured in the wrong one.
    HGDIOBJ const old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT needed{};
    // DT_CALCRECT only measures and draws nothing. The rectangle starts at 0, so its right edge is
    // the width. An access key's "&" is taken as a prefix and adds no width.
    DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return needed.right;
}

BOOL CALLBACK collect_child(HWND window, LPARAM windows) {
    // The LPARAM carries the caller's vector, which stays valid because EnumChildWindows returns
    // only after the last call.
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    // FALSE would end the enumeration at the first child.
    return TRUE;
}

}  // namespace

TEST_F(frame_test, larger_message_text_chosen_by_the_user_enlarges_the_whole_wizard_and_cuts_nothing) {
    ASSERT_EQ(get_main_frame().dpi(), 96);
    long const font = font_height(GetDlgItem(frame, IDOK));
    SIZE const size = outer_size(frame);
    // The old frame goes before the font changes, after its font and size have been read for
    // comparison.
    destroy_frame();
    message_font_of const twelve_points(12);
    ASSERT_TRUE(twelve_points.set());
    for (int language : {english, 2 /* German */}) {
        kiv::set_language(language);
        create_frame();
        EXPECT_EQ(font_height(GetDlgItem(frame, IDOK)), -16) << "12 points at 96 DPI, not " << -font;
        EXPECT_EQ(font_height(page_item(options_page, IDC_FOLDER_LABEL)), -16);
        // Multiplied before dividing, as 5 / 4 alone would be 1 in integers. A width of 500 has to
        // grow to at least 625.
        EXPECT_GE(outer_size(frame).cx, size.cx * 5 / 4) << "the dialog units follow the font";
        EXPECT_GE(outer_size(frame).cy, size.cy * 5 / 4);
        for (int index = 0; index < wizard_page_count; ++index) {
            std::vector<HWND> controls;
            EnumChildWindows(page(index), collect_child, reinterpret_cast<LPARAM>(&controls));
            for (HWND control : controls) {
                wchar_t kind[32] = {};
                GetClassNameW(control, kind, 32);
                std::wstring const class_name(kind);
                // Skips controls with nothing to measure: those without text, and bitmap controls,
                // which show a picture in place of their text.
                if (text_of(control).empty() || (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
                    continue;
                RECT client{};
                GetClientRect(control, &client);
                if (client.right == 0) continue;  // a name for a screen reader, not shown
                if (class_name == L"Static") {
                    // Static text may wrap, so it is judged by the lines it needs against the
                    // lines its height has room for, not by its width.
                    wrapped_lines const lines = lines_of(control);
                    EXPECT_LE(lines.needed, lines.room) << "page " << index << " control " << GetDlgCtrlID(control);
                } else if (class_name == L"Button") {
                    // A check box's or radio button's box takes about a line's height.
                    EXPECT_LE(text_width(control), client.right + font_height(control)) << "page " << index << " control "
                                                                        << GetDlgCtrlID(control);
                }
            }
        }
        // Each language needs a frame of its own, as the next one is set before the frame is
        // created.
        destroy_frame();
    }
    kiv::set_language(english);
    // Leaves a frame standing, as there was at the start. It is created while twelve_points still
    // lives, so the earlier font comes back only after this.
    create_frame();
}
