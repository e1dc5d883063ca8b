// Screenshots of windows as a user sees them, saved as PNG files under
// build/win32/screenshots for a person to look at.
#pragma once

#include "support/test_paths.h"
#include "window_kit/dpi.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

namespace png_detail {

// Table-driven CRC-32, low bit first. The inversion at both ends lets a caller pass an earlier
// result as `crc` to continue over more data; no bytes at all give 0.
inline std::uint32_t crc32(std::uint8_t const* data, std::size_t size, std::uint32_t crc = 0) {
    static std::array<std::uint32_t, 256> const table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Highest byte first, as PNG wants its numbers: 0x01020304 is appended as 01 02 03 04.
inline void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers the four type letters as well. An empty
// chunk such as IEND thus has length 0 but still a CRC over its letters.
inline void put_chunk(std::vector<std::uint8_t>& out, char const* type, std::vector<std::uint8_t> const& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    // An index, since the inserts may move the vector's storage.
    std::size_t const start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace png_detail

// An RGB picture as a PNG file; its pixels are stored without compression
// (zlib's "stored" blocks), which every viewer reads.
inline bool write_png(std::wstring const& path, int width, int height, std::vector<std::uint8_t> const& rgb_rows) {
    using namespace png_detail;
    // Each row becomes 1 + 3 * width bytes: a picture of 2 by 2 pixels gives 14.
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        auto const row = rgb_rows.begin() + static_cast<std::ptrdiff_t>(y) * width * 3;
        raw.insert(raw.end(), row, row + width * 3);
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    // A stored block's length has 16 bits, so longer data is split: 70000 bytes make a block of
    // 65535 with final flag 0, then one of 4465 with flag 1. Empty data still needs one final
    // block, hence `at == 0` and the break.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        std::size_t const n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        // The length, low byte first, then its complement, which a decoder checks.
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (raw.empty()) break;
    }
    // Adler-32 of the uncompressed bytes, filter bytes included; it ends the zlib stream, high
    // byte first.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(z, (b << 16) | a);

    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", z);
    put_chunk(file, "IEND", {});
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool const ok = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr) &&
                    written == file.size();
    CloseHandle(out);
    return ok;
}

// The folder build/win32/screenshots, made when missing.
inline std::wstring screenshot_folder() {
    // Goes from the program's own folder to its sibling `screenshots`. The result of the creation
    // is ignored, as the folder usually exists already.
    std::wstring self = kiv::module_file_name(nullptr);
    std::wstring folder = self.substr(0, self.find_last_of(L'\\') + 1) + L"..\\screenshots\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// What the screen shows of `window` (frame included), saved as
// screenshots/<name>.png. The window must be visible and uncovered.
inline bool save_screenshot(HWND window, std::wstring const& name) {
    // Read in the screen's own pixels, whatever the scale.
    struct per_monitor_aware {
        // Set before the window is measured, so that its rectangle and the screen copy use the
        // same pixels; the destructor restores the thread's setting on every return.
        void* earlier = kiv::make_thread_per_monitor_aware();
        ~per_monitor_aware() { kiv::restore_thread_dpi_awareness(earlier); }
    } const aware;
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    int const width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    // Four bytes a pixel leave no padding at row ends, so pixel i starts at byte 4 * i.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool saved = false;
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
        // GDI may batch drawing calls; the copy must be finished before the bits are read
        // directly.
        GdiFlush();
        auto const* pixels = static_cast<std::uint8_t const*>(bits);
        std::vector<std::uint8_t> rgb;
        rgb.reserve(static_cast<std::size_t>(width) * height * 3);
        // The bitmap holds blue, green, red and an unused byte; PNG wants red first.
        for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {pixels[4 * i + 2], pixels[4 * i + 1], pixels[4 * i]});
        saved = write_png(screenshot_folder() + name + L".png", width, height, rgb);
        // A bitmap still selected into a device context cannot be deleted.
        SelectObject(memory, previous);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}
