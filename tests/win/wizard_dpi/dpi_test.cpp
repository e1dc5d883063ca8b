// The frame in a program that starts at a display scale of 150 percent
// (144 DPI; ctest sets the scale of the prefix before the program starts):
// the template's sizes come scaled, and what the frame sizes and draws
// itself follows them; the remembered size is kept in 96-DPI units.
#include "win/wizard_frame/frame_fixture.h"
#include "win/wizard_frame/frame_layout.h"

#include "support/screenshot.h"
#include "ui/display_scale.h"
#include "window_kit/dpi.h"
#include "winsys/registry.h"

#include <cstdint>
#include <optional>

namespace {

// Every expected number below is the 96-DPI value times 144 / 96, that is 3/2, so another scale
// here needs other literals as well.
constexpr int scale = 144;

// Two 32-bit integers, width first, in the same layout that stored_installer_size reads. The frame
// reads the value while it is created and overwrites it when destroyed, so a test calls this
// between destroy_frame and create_frame.
void store_installer_size(window_size size) {
    kiv::registry_key key = kiv::create_key(kiv::registry_root::current_user, L"Software\\Veltrand Works");
    std::int32_t const stored[2] = {size.width, size.height};
    kiv::write_binary(key, L"InstallerSize", stored, sizeof stored);
}

// Empty when the key or the value cannot be read, so that a size never written is told apart from
// a size of zero.
std::optional<window_size> stored_installer_size() {
    kiv::registry_key key = kiv::open_key(kiv::registry_root::current_user, L"Software\\Veltrand Works");
    std::int32_t stored[2] = {};
    if (!key || !kiv::read_binary(key, L"InstallerSize", stored, sizeof stored)) return std::nullopt;
    return window_size{stored[0], stored[1]};
}

window_size size_of(HWND window) {
    SIZE const s = outer_size(window);
    return {s.cx, s.cy};
}

}  // namespace

TEST_F(frame_test, at_150_percent_the_frame_draws_its_picture_flags_and_grip_for_the_scale) {
    // Fatal, because at any other scale all the literal sizes below would fail without saying why.
    ASSERT_EQ(kiv::window_dpi(frame), static_cast<UINT>(scale)) << "the prefix's scale reaches the program";
    EXPECT_EQ(get_main_frame().dpi(), scale);
    // 87 * 3/2 is 130.5 and 171 * 3/2 is 256.5; both halves are expected to round up, to 131 and
    // 257.
    EXPECT_EQ(picture_size(frame).cx, 131) << "the picture of 87 x 171 pixels, scaled";
    EXPECT_EQ(picture_size(frame).cy, 257);
    RECT const picture = window_rect_in_parent(GetDlgItem(frame, -1));
    EXPECT_GE(picture.right - picture.left, 128) << "the template's strip is scaled as well";
    EXPECT_EQ(flag_image_size(page(start_page)).cx, 27);
    EXPECT_EQ(flag_image_size(page(start_page)).cy, 18);
    RECT const grip = window_rect_in_parent(GetDlgItem(frame, IDC_SIZE_GRIP));
    EXPECT_EQ(grip.right - grip.left, kiv::system_metric_for_dpi(SM_CXHSCROLL, scale));
    EXPECT_EQ(grip.bottom - grip.top, kiv::system_metric_for_dpi(SM_CYHSCROLL, scale));
    // The page area fits the largest page, as the template's size does.
    RECT const area = window_rect_in_parent(page(start_page));
    // 300 * 144 / 96 is 450, and four fifths of that sets the lower bound at 360 pixels.
    EXPECT_GE(area.right - area.left, scale_for_dpi(300, scale) * 4 / 5);
}

TEST_F(frame_test, at_150_percent_the_minimum_holds_and_the_size_is_remembered_in_96_dpi_units) {
    // SetUp deleted the remembered size before it created this frame, so the frame stands at its
    // minimum.
    window_size const minimum = size_of(frame);
    SIZE const track = minimum_track_size(frame);
    EXPECT_EQ(track.cx, minimum.width);
    EXPECT_EQ(track.cy, minimum.height);
    // The frame writes its size when it is destroyed; the registry can only be read after this.
    destroy_frame();
    std::optional<window_size> const stored = stored_installer_size();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, size_to_remember(minimum, scale));
    EXPECT_NEAR(stored->width, minimum.width * 2 / 3, 1) << "in 96-DPI units";

    create_frame();
    EXPECT_EQ(size_of(frame), minimum) << "the minimum opens at the minimum again";
    destroy_frame();

    window_size const larger{stored->width + 40, stored->height + 21};
    store_installer_size(larger);
    create_frame();
    window_size const opened = size_of(frame);
    EXPECT_EQ(opened, remembered_size_in_pixels(larger, scale));
    EXPECT_NEAR(opened.width - minimum.width, 60, 1) << "40 units more are 60 pixels more";
    EXPECT_NEAR(opened.height - minimum.height, 32, 1) << "21 units more are 31.5 pixels more";
    destroy_frame();
    // A size must survive being scaled to pixels and back unchanged; a rounding loss here would
    // let the window creep with every start.
    EXPECT_EQ(stored_installer_size(), larger) << "stored back as it was read";

    // 10 units are 15 pixels at this scale, far below the minimum, so the frame has to raise both
    // sides.
    store_installer_size({10, 10});
    create_frame();
    EXPECT_EQ(size_of(frame), minimum);
    forget_installer_size();
}

TEST_F(frame_test, at_150_percent_the_german_reinstallation_status_line_wraps_whole_into_its_control) {
    create_reinstallation_frame_in(2);
    wrapped_lines const lines = lines_of(page_item(start_page, IDC_STATUS));
    // Makes sure that the text really wraps; with a text of one line the next check would prove
    // little.
    EXPECT_GE(lines.needed, 2) << "longer than one line of the control";
    EXPECT_LE(lines.needed, lines.room) << "every line shown";
    // Paints the frame and its children at once, since no message loop runs before the screen is
    // read.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(save_screenshot(frame, L"de_144_reinstall_start"));
}
