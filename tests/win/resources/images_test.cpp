// The flag icons of the language list and the picture of the frame in
// LumenixSetup.exe: each flag loads at the list's sizes at every display
// scale, is opaque (the list's image list has no mask) and is the flag of
// its language.
#include "resources/resource_ids.h"
#include "support/setup_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Loads the flag icons and the frame's picture from the setup module and judges them by their
// pixels. The flag tests share the table of flags, whose rows pair a resource id with a few probe
// points; icon_pixels() turns a loaded icon into plain numbers, and classify() reduces a pixel to
// a coarse colour name, so that slight shading does not matter. Which sizes exist is read from the
// icon group itself through group_sizes(), because LoadImageW stretches another image when the
// wanted size is absent, and a successful load therefore proves little.
enum class colour { white, black, red, green, blue, yellow, other };

// The first test that fits decides. For example, (255, 206, 0) is not white, as its blue is not
// above 200, and comes out yellow; (0, 57, 166) comes out blue, since 166 exceeds both 0 + 40 and
// 57 + 20.
colour classify(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (r > 200 && g > 200 && b > 200)
        return colour::white;
    // Stands before the tests for hues, so a very dark blue such as (0, 0, 50) counts as black.
    if (r < 60 && g < 60 && b < 60)
        return colour::black;
    // Green separates yellow from red: above 150 is yellow, below 100 may be red. An orange such
    // as (220, 120, 50) is neither and ends as other.
    if (r > 200 && g > 150 && b < 100)
        return colour::yellow;
    if (r > 150 && g < 100 && b < 100)
        return colour::red;
    // The sums are computed as int, so 230 + 40 is 270 and does not wrap round. The smaller margin
    // towards blue lets bluish greens pass.
    if (g > r + 40 && g > b + 10)
        return colour::green;
    if (b > r + 40 && b > g + 20)
        return colour::blue;
    // No probe expects this value, so an in-between colour counts as a miss.
    return colour::other;
}

struct probe {
    // Column and row from the top left corner, 0 to 15 and 0 to 11.
    int x, y;
    colour expected;
};

struct flag_row {
    int id;
    // Serves the failure messages only.
    char const* name;
    std::vector<probe> probes;  // pixels of the 16 x 12 image
};

using enum colour;
// The points are placed to tell similar flags apart: French and Romanian agree at the left and
// right and differ in the middle, while Dutch and Russian differ in the order of their stripes. A
// new flag needs a row here, and the test of the ids needs its new count and range.
std::vector<flag_row> const flags = {
    {IDI_FLAG_DE, "German", {{8, 2, black}, {8, 6, red}, {8, 9, yellow}}},
    {IDI_FLAG_DK, "Danish", {{2, 2, red}, {5, 2, white}, {10, 5, white}, {10, 9, red}}},
    {IDI_FLAG_ES, "Spanish", {{10, 1, red}, {10, 6, yellow}, {10, 10, red}}},
    {IDI_FLAG_FR, "French", {{2, 6, blue}, {8, 6, white}, {13, 6, red}}},
    {IDI_FLAG_US, "English (US)", {{3, 2, blue}, {12, 2, red}, {12, 3, white}, {12, 10, red}}},
    {IDI_FLAG_IT, "Italian", {{2, 6, green}, {8, 6, white}, {13, 6, red}}},
    {IDI_FLAG_NL, "Dutch", {{8, 2, red}, {8, 6, white}, {8, 9, blue}}},
    {IDI_FLAG_PT, "Portuguese", {{2, 2, green}, {12, 2, red}, {13, 9, red}}},
    {IDI_FLAG_TR, "Turkish", {{2, 2, red}, {13, 2, red}, {8, 10, red}}},
    {IDI_FLAG_BG, "Bulgarian", {{8, 2, white}, {8, 6, green}, {8, 9, red}}},
    {IDI_FLAG_RO, "Romanian", {{2, 6, blue}, {8, 6, yellow}, {13, 6, red}}},
    {IDI_FLAG_CN, "Chinese", {{12, 9, red}, {8, 10, red}}},
    {IDI_FLAG_CZ, "Czech", {{12, 2, white}, {12, 9, red}, {1, 6, blue}}},
    {IDI_FLAG_NO, "Norwegian", {{2, 2, red}, {4, 2, white}, {5, 5, blue}, {12, 4, white}, {12, 2, red}}},
    {IDI_FLAG_GR, "Greek", {{1, 1, blue}, {3, 1, white}, {12, 1, white}, {12, 3, blue}, {12, 9, white}}},
    {IDI_FLAG_PL, "Polish", {{8, 2, white}, {8, 9, red}}},
    {IDI_FLAG_IL, "Hebrew", {{2, 2, blue}, {2, 5, white}, {2, 9, blue}}},
    {IDI_FLAG_VN, "Vietnamese", {{2, 2, red}, {8, 6, yellow}, {13, 9, red}}},
    {IDI_FLAG_JP, "Japanese", {{2, 2, white}, {8, 6, red}, {13, 9, white}}},
    {IDI_FLAG_HU, "Hungarian", {{8, 2, red}, {8, 6, white}, {8, 9, green}}},
    {IDI_FLAG_RS, "Serbian", {{8, 2, red}, {8, 6, blue}, {8, 9, white}}},
    {IDI_FLAG_ARAB, "Arabic", {{13, 2, black}, {13, 6, green}, {13, 9, white}, {1, 6, red}}},
    {IDI_FLAG_SI, "Slovenian", {{13, 2, white}, {13, 6, blue}, {13, 9, red}}},
    {IDI_FLAG_RU, "Russian", {{8, 2, white}, {8, 6, blue}, {8, 9, red}}},
    {IDI_FLAG_HR, "Croatian", {{2, 2, red}, {2, 6, white}, {2, 9, blue}, {6, 3, red}, {7, 3, white}}},
};

// An icon destroyed at the end of the scope.
struct icon_holder {
    // Null after a failed load, in which case there is nothing to destroy.
    HICON handle;
    ~icon_holder() {
        if (handle)
            DestroyIcon(handle);
    }
};

// The colour image of an icon as top-down 32-bit pixels (0xAARRGGBB).
std::vector<std::uint32_t> icon_pixels(HICON icon, int& width, int& height) {
    ICONINFO info{};
    // A failure gives an empty vector and leaves width and height as the caller set them; the
    // callers' check of the pixel count then fails.
    if (!GetIconInfo(icon, &info))
        return {};
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    width = bitmap.bmWidth;
    height = bitmap.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    // A negative height asks for the top row first, so that pixel (x, y) is at y * width + x. With
    // a positive one the Polish flag would read red above white.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so width * height elements are exactly the space that
    // GetDIBits fills.
    format.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    if (!GetDIBits(screen, info.hbmColor, 0, height, pixels.data(), &format, DIB_RGB_COLORS))
        pixels.clear();
    ReleaseDC(nullptr, screen);
    // GetIconInfo creates both bitmaps for its caller, so they are deleted here on success and
    // failure alike. The icon itself stays with the caller.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

// The sizes of the images in an icon group: width and height of each.
std::set<std::pair<int, int>> group_sizes(int id) {
    HMODULE module = setup_module();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    if (!found)
        return {};
    auto data = static_cast<std::uint8_t const*>(LockResource(LoadResource(module, found)));
    DWORD size = SizeofResource(module, found);
    std::set<std::pair<int, int>> sizes;
    // The group starts with a header of 6 bytes, without which there is no count to read.
    if (!data || size < 6)
        return sizes;
    // The count is stored low byte first: the bytes 5 and 0 give 5.
    int count = data[4] | data[5] << 8;
    // An entry takes 14 bytes and begins with width and height. It is read only if it lies wholly
    // inside the resource; five entries need 6 + 14 * 5 = 76 bytes. Entries of equal size merge in
    // the set.
    for (int i = 0; i < count && 6u + 14u * (i + 1) <= size; ++i)
        sizes.insert({data[6 + 14 * i], data[7 + 14 * i]});
    return sizes;
}

}  // namespace

// The sizes the start page asks for: the flag and the list's image at 100,
// 125, 150 and 200 percent.
std::vector<std::pair<int, int>> const list_sizes = {{16, 12}, {18, 12}, {20, 15}, {24, 18}, {32, 24}};

// The sets must be equal, so a surplus size fails just as a missing one does.
TEST(flag_icons, each_flag_holds_an_image_for_each_display_scale) {
    std::set<std::pair<int, int>> const expected(list_sizes.begin(), list_sizes.end());
    for (auto const& flag : flags)
        EXPECT_EQ(group_sizes(flag.id), expected) << flag.name;
}

TEST(flag_icons, every_flag_loads_opaque_at_the_sizes_of_the_language_list) {
    // Equal pixel vectors merge in the set, so two ids with the same picture make it smaller than
    // the table.
    std::set<std::vector<std::uint32_t>> distinct;
    for (auto const& flag : flags) {
        SCOPED_TRACE(flag.name);
        for (auto const [width, height] : list_sizes) {
            // Loaded without LR_SHARED, each icon is a copy of its own that the holder has to
            // destroy.
            icon_holder icon{static_cast<HICON>(LoadImageW(setup_module(), MAKEINTRESOURCEW(flag.id), IMAGE_ICON,
                                                           width, height, LR_DEFAULTCOLOR))};
            ASSERT_TRUE(icon.handle) << width;
            int w = 0, h = 0;
            auto pixels = icon_pixels(icon.handle, w, h);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
            for (auto pixel : pixels)
                ASSERT_EQ(pixel >> 24, 0xFFu) << "a transparent pixel at width " << width;
            // Only one entry of list_sizes is 16 wide, so each flag is added once.
            if (width == 16)
                distinct.insert(pixels);
        }
    }
    EXPECT_EQ(distinct.size(), flags.size()) << "two flags are the same picture";
}

// Leaves out 18 by 12, which stretches the picture across but not down; the four sizes here keep
// the proportions of 16 by 12.
TEST(flag_icons, each_icon_shows_the_flag_of_its_language_at_every_scale) {
    for (auto const& flag : flags) {
        // The probes are given at 16 x 12; at a larger size, the same spot.
        for (auto const [width, height] : {std::pair{16, 12}, std::pair{20, 15}, std::pair{24, 18}, std::pair{32, 24}}) {
            icon_holder icon{static_cast<HICON>(LoadImageW(setup_module(), MAKEINTRESOURCEW(flag.id), IMAGE_ICON,
                                                           width, height, LR_DEFAULTCOLOR))};
            ASSERT_TRUE(icon.handle) << flag.name;
            int w = 0, h = 0;
            auto pixels = icon_pixels(icon.handle, w, h);
            ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height) << flag.name;
            for (auto const& p : flag.probes) {
                // The pixels that cover the probe's pixel of 16 x 12: one of
                // them has its colour (thin stripes snap to whole pixels).
                bool seen = false;
                // Kept for the failure message: the last pixel that was looked at.
                std::uint32_t last = 0;
                // The start is rounded down and the end up. At height 18, probe row 5 covers 5 *
                // 18 / 12 = 7 up to, but not including, (6 * 18 + 11) / 12 = 9, so rows 7 and 8.
                // For probe row 11 the end is 18, the height itself, so the index stays inside the
                // image.
                for (int y = p.y * height / 12; y < ((p.y + 1) * height + 11) / 12; ++y)
                    for (int x = p.x * width / 16; x < ((p.x + 1) * width + 15) / 16; ++x) {
                        last = pixels[static_cast<std::size_t>(y) * width + x];
                        seen = seen || classify(last >> 16 & 0xFF, last >> 8 & 0xFF, last & 0xFF) == p.expected;
                    }
                EXPECT_TRUE(seen) << flag.name << " " << width << "x" << height << " at " << p.x << "," << p.y << ": "
                                  << std::hex << last;
            }
        }
    }
}

TEST(flag_icons, the_icon_ids_are_those_of_the_language_table) {
    // The range 141 to 166 has 26 ids, and 159 is left out.
    EXPECT_EQ(flags.size(), 25u);
    for (int id = 141; id <= 166; ++id) {
        bool listed = std::any_of(flags.begin(), flags.end(), [id](auto const& f) { return f.id == id; });
        bool present = FindResourceW(setup_module(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14)) != nullptr;
        // One comparison covers both directions: 159 must have no icon, and the other ids must
        // have one.
        EXPECT_EQ(present, id != 159) << id;
        EXPECT_EQ(listed, id != 159) << id;
    }
    EXPECT_TRUE(FindResourceW(setup_module(), MAKEINTRESOURCEW(IDI_APP), MAKEINTRESOURCEW(14)));
}

TEST(picture, the_strip_picture_is_87_by_171_on_white) {
    // LR_CREATEDIBSECTION keeps the colour depth of the resource and gives access to the bits;
    // otherwise the bitmap would be converted to suit the display. The zeros ask for its actual
    // size.
    auto bitmap = static_cast<HBITMAP>(LoadImageW(setup_module(), MAKEINTRESOURCEW(IDB_PICTURE), IMAGE_BITMAP, 0, 0,
                                                  LR_CREATEDIBSECTION));
    ASSERT_TRUE(bitmap);
    DIBSECTION section{};
    // The full size is returned only for a DIB section, so this also makes sure that bmBits can be
    // read below.
    ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 87);
    EXPECT_EQ(section.dsBm.bmHeight, 171);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
    // A centred picture's control fills the rest with the top-left pixel:
    // white, as the strip behind it. The rows are stored bottom-up.
    auto bits = static_cast<std::uint8_t const*>(section.dsBm.bmBits);
    // The top row is the last in memory, at index 170. The step is bmWidthBytes because rows are
    // padded to 4 bytes: 87 * 3 = 261 becomes 264.
    std::uint8_t const* top_left = bits + static_cast<std::size_t>(section.dsBm.bmWidthBytes) * (171 - 1);
    EXPECT_EQ(top_left[0], 0xFF);
    EXPECT_EQ(top_left[1], 0xFF);
    EXPECT_EQ(top_left[2], 0xFF);
    // The middle is the picture itself, not white.
    std::uint8_t const* middle = bits + static_cast<std::size_t>(section.dsBm.bmWidthBytes) * 40 + 3 * 43;
    // White sums to 765, and the limit is 705. The pixel is column 43 of 87 in stored row 40,
    // which is row 130 from the top.
    EXPECT_LT(middle[0] + middle[1] + middle[2], 3 * 0xFF - 60);
    // The bits belong to the bitmap, so it is deleted only after the last read.
    DeleteObject(bitmap);
}
