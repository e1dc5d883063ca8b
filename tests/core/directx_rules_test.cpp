// The DirectX update's decisions: the engine's version threshold and results,
// when the update is left out, and the 64-bit check of D3DX9_43.dll.
#include "install/directx_rules.h"
#include "install/install_session.h"
#include "support/pe_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kiv::log_record;
using kiv::record_type;

// Checks the decisions around the DirectX update as plain functions on values, with no engine or
// system involved. The tables cover whether an image is 64-bit, whether a version suffices,
// whether a setup result is a success, and whether an earlier log makes the update needless. Many
// rows sit just beside a limit, so a comparison that is off by one fails.
TEST(directx_rules, the_64_bit_check_reads_only_complete_headers) {
    // The four bytes at offset 60 give the place of the new header and may hold any value.
    // 0xFFFFFFFC plus 4 wraps to 0 in 32 bits, so a bounds check that adds in that width would
    // accept it. Literals with zero bytes inside are passed with their length, or they would end
    // at the first zero.
    struct case_t {
        char const* what;
        std::string bytes;
        bool is_64_bit;
    } const cases[] = {
        {"64-bit image", image_bytes(0x80, pe64_magic, 4096), true},
        {"64-bit image, headers exactly long enough", image_bytes(0x80, pe64_magic, image_header_end), true},
        {"64-bit image, new header at 64", image_bytes(64, pe64_magic, 64 + 248), true},
        {"32-bit image", image_bytes(0x80, pe32_magic, 4096), false},
        {"10-byte file", std::string("MZ\0\0\0\0\0\0\0\0", 10), false},
        {"63 bytes", image_bytes(0x80, pe64_magic, 4096).substr(0, 63), false},
        {"truncated header", image_bytes(0x80, pe64_magic, image_header_end - 1), false},
        {"no MZ", "XZ" + image_bytes(0x80, pe64_magic, 4096).substr(2), false},
        {"new header offset past the end", image_bytes(0x80, pe64_magic, 4096).replace(60, 4, "\xFF\xFF\xFF\x7F"),
         false},
        {"offset near 4 GiB", image_bytes(0x80, pe64_magic, 4096).replace(60, 4, "\xFC\xFF\xFF\xFF"), false},
        {"no PE signature", image_bytes(0x80, pe64_magic, 4096).replace(0x80, 4, "PE\0X", 4), false},
        {"empty", "", false},
    };
    for (auto const& c : cases) EXPECT_EQ(is_64_bit_image(c.bytes), c.is_64_bit) << c.what;
}

TEST(directx_rules, the_engine_needs_directx_9_0c) {
    // Both numbers have to reach their threshold on their own: a higher version does not make up
    // for a low revision, so 0x00050000 with 0 is refused although 0x00040009 with 903 passes.
    struct case_t {
        std::uint32_t version, revision;
        bool sufficient;
    } const cases[] = {
        {0x00040009, 903, true},  {0x00040009, 904, true},  {0x00040009, 902, false},
        {0x00040008, 904, false}, {0x00050000, 903, true},  {0x00050000, 0, false},
        {0, 0, false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(directx_version_sufficient(c.version, c.revision), c.sufficient)
            << std::hex << c.version << " " << std::dec << c.revision;
}

TEST(directx_rules, success_and_restart_are_success) {
    struct case_t {
        int result;
        bool ok;
    } const cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {-9, false}, {-14, false}};
    for (auto const& c : cases) EXPECT_EQ(directx_setup_succeeded(c.result), c.ok) << c.result;
}

TEST(directx_rules, an_earlier_completed_update_is_not_run_again_unless_reinstalling) {
    log_record const done{record_type::directx_update, L"", L"", true};
    log_record const failed{record_type::directx_update, L"", L"", false};
    // Marked as done but of another type, so a check of the flag alone would be caught.
    log_record const other{record_type::class_registration, L"", L"", true};
    // One completed update among the old records is enough, even after a failed one. Reinstalling
    // the same version ignores the records and runs the update again.
    struct case_t {
        char const* what;
        std::int32_t state;
        std::vector<log_record> old_records;
        bool skip;
    } const cases[] = {
        {"fresh installation", not_installed, {}, false},
        {"update after a done update", older_installed, {other, done}, true},
        {"update after a failed update", older_installed, {failed, other}, false},
        {"update without an update", older_installed, {other}, false},
        {"reinstallation after a done update", same_installed, {done}, false},
        {"newer installed, done update", newer_installed, {done}, true},
        {"a failed and a done one", older_installed, {failed, done}, true},
    };
    for (auto const& c : cases) EXPECT_EQ(skip_directx_update(c.state, c.old_records), c.skip) << c.what;
}
