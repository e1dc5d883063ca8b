// The installation procedure's own decisions: the error code of a failed
// extraction, the progress bar, the registration command line and the fate
// of data files.
#include "install/installation_rules.h"

#include "bzip2/compress_error.h"
#include "install/install_session.h"

#include <gtest/gtest.h>

#include <future>
#include <ios>

using kiv::log_record;
using kiv::record_type;

// The number before the colon tells the category: 1 for system errors, 2 for generic ones, each
// followed by the value as eight capital hex digits. Compression errors have bare numbers of their
// own, and any other value of that category appears in decimal, as 42 does. The two remaining
// categories tried here both give 7.
TEST(installation_rules, error_code_text_by_category) {
    struct case_type {
        std::error_code error;
        std::wstring text;
    };
    // The value is printed as unsigned 32 bits, so a negative one keeps its bit pattern: -1
    // becomes FFFFFFFF, and 0x80070020, negative as an int, reads as written.
    case_type const cases[] = {
        {{5, std::system_category()}, L"1:00000005"},
        {{static_cast<int>(0x80070020u), std::system_category()}, L"1:80070020"},
        {{0xABCDEF, std::system_category()}, L"1:00ABCDEF"},
        {{13, std::generic_category()}, L"2:0000000D"},
        {{-1, std::generic_category()}, L"2:FFFFFFFF"},
        {compress_errc::invalid_checksum, L"3"},
        {compress_errc::verification_failed, L"4"},
        {compress_errc::bzip2_error, L"6"},
        {{42, compress_category()}, L"42"},
        {make_error_code(std::io_errc::stream), L"7"},
        {make_error_code(std::future_errc::broken_promise), L"7"},
    };
    for (auto const& c : cases) EXPECT_EQ(installation_error_code_text(c.error), c.text) << c.error;
}

// Halves round up: 4 of 1000 is 0.4 and shows 0, 5 of 1000 is 0.5 and shows 1. From 99.5 on,
// rounding would give 100, so 995 to 999 are held at 99 until the last byte is written.
TEST(installation_rules, progress_rounds_but_shows_100_only_at_the_end) {
    struct case_type {
        std::uint64_t position, total;
        int percent;
    };
    // With a total of zero there is nothing to divide by, and the result is 100. The largest row
    // would overflow 64 bits if the position were simply multiplied by 100.
    case_type const cases[] = {
        {0, 1000, 0},          {4, 1000, 0},         {5, 1000, 1},     {500, 1000, 50},
        {994, 1000, 99},       {995, 1000, 99},      {996, 1000, 99},  // 99.6 rounds to 100 while bytes remain
        {999, 1000, 99},       {1000, 1000, 100},    {12, 12, 100},    // a payload without files
        {53712694, 53712695, 99}, {53712695, 53712695, 100},
        {1, 3, 33},            {2, 3, 67},
        // Nothing to write, more written than announced, and payloads
        // beyond 32 bits, where the last byte missing is still 99.
        {0, 0, 100},           {1200, 1000, 100},
        {0xFFFF'FFFF'FFFF'FFFEull, 0xFFFF'FFFF'FFFF'FFFFull, 99}, {3'000'000'000ull, 6'000'000'000ull, 50},
    };
    for (auto const& c : cases)
        EXPECT_EQ(installation_progress_percent(c.position, c.total), c.percent) << c.position << "/" << c.total;
}

TEST(installation_rules, registration_command_line) {
    struct case_type {
        std::wstring program;
        std::uint64_t version;
        std::wstring line;
    };
    // Version 0 leaves /update out altogether; any other value is written as 16 small hex digits
    // with leading zeros. The program is quoted in every case, since its path may contain blanks.
    case_type const cases[] = {
        {L"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Lumenix.exe", 0,
         L"\"C:\\Program Files (x86)\\Veltrand Works\\Lumenix 8\\Lumenix.exe\" /Register /Background"},
        {L"D:\\L\\Lumenix.exe", 0x0008000100000000ull, L"\"D:\\L\\Lumenix.exe\" /Register /Background /update=0008000100000000"},
        {L"D:\\L\\Lumenix.exe", 0x00080002000300FFull, L"\"D:\\L\\Lumenix.exe\" /Register /Background /update=00080002000300ff"},
        {L"D:\\L\\Lumenix.exe", 1, L"\"D:\\L\\Lumenix.exe\" /Register /Background /update=0000000000000001"},
        {L"D:\\L\\Lumenix.exe", 0xFFFFFFFFFFFFFFFFull, L"\"D:\\L\\Lumenix.exe\" /Register /Background /update=ffffffffffffffff"},
    };
    for (auto const& c : cases) EXPECT_EQ(registration_command_line(c.program, c.version), c.line);
    // Exit codes are unsigned, so -10 arrives as 0xFFFFFFF6 and has to be compared in that form.
    EXPECT_EQ(registration_success_code, static_cast<std::uint32_t>(-10));
}

TEST(installation_rules, what_becomes_of_a_data_file) {
    std::wstring const path = L"C:\\ProgramData\\Veltrand Works\\Lumenix 8\\settings.xml";
    // The path is recorded with slashes and asked for with backslashes; it has to match all the
    // same.
    std::vector<log_record> const recorded = {
        {record_type::created_folder, L"C:\\ProgramData\\Veltrand Works", {}, true, 0xFF},
        {record_type::installed_file, L"C:/ProgramData/Veltrand Works/Lumenix 8/settings.xml", {}, true, 3},
    };
    // The right path and type, but marked as not successful, so it must count as no record at all.
    std::vector<log_record> const failed = {{record_type::installed_file, path, {}, false, 3}};
    std::vector<log_record> const other_case = {
        {record_type::installed_file, L"C:\\ProgramData\\Veltrand Works\\Lumenix 8\\Settings.xml", {}, true, 3}};
    // The right path under the wrong type: a folder record says nothing about a file.
    std::vector<log_record> const as_folder = {{record_type::created_folder, path, {}, true, 0xFF}};
    std::vector<log_record> const none;
    struct case_type {
        std::int32_t state;
        // A reference to one of the vectors above, which therefore have to be declared before the
        // table and outlive it.
        std::vector<log_record> const& records;
        bool exists;
        shared_data_action action;
    };
    // The order of the questions decides. Unless this is a first installation, a successful file
    // record settles it, whether or not the file still exists. Otherwise an existing file is left
    // and recorded, and a missing one is installed.
    case_type const cases[] = {
        {same_installed, recorded, true, shared_data_action::leave_recorded},
        {older_installed, recorded, true, shared_data_action::leave_recorded},
        // Recorded but deleted since: still left alone, as the earlier log covers it.
        {same_installed, recorded, false, shared_data_action::leave_recorded},
        // A first installation does not look at records.
        {not_installed, recorded, true, shared_data_action::leave_and_record},
        {not_installed, recorded, false, shared_data_action::install},
        {same_installed, failed, true, shared_data_action::leave_and_record},
        {same_installed, failed, false, shared_data_action::install},
        // Paths compare element by element, case included.
        {same_installed, other_case, true, shared_data_action::leave_and_record},
        {same_installed, as_folder, false, shared_data_action::install},
        {older_installed, none, true, shared_data_action::leave_and_record},
        {older_installed, none, false, shared_data_action::install},
    };
    // Numbers the rows for the failure message, since the records cannot be printed simply.
    int i = 0;
    for (auto const& c : cases) EXPECT_EQ(shared_data_decision(c.state, c.records, path, c.exists), c.action) << i++;
}

TEST(installation_rules, separator) {
    EXPECT_EQ(installation_separator(), std::wstring(45, L'\u2500') + L"\r\n");
}

TEST(installation_rules, pump_pacer_lets_messages_through_once_per_interval) {
    pump_pacer pacer;
    EXPECT_TRUE(pacer.due(0)) << "the first call pumps, whatever the clock";
    EXPECT_FALSE(pacer.due(0));
    EXPECT_FALSE(pacer.due(pump_pacer::interval_ms - 1));
    // The interval counts as over when exactly interval_ms have passed. This call then starts the
    // next one, so a call 1 ms later is refused.
    EXPECT_TRUE(pacer.due(pump_pacer::interval_ms));
    EXPECT_FALSE(pacer.due(pump_pacer::interval_ms + 1));
    // A long step between two calls: the next call pumps at once.
    EXPECT_TRUE(pacer.due(10 * pump_pacer::interval_ms));
    // The first call is let through at any clock value and sets the start of the interval. One
    // millisecond later is therefore too early, however large the clock value is.
    pump_pacer late;
    EXPECT_TRUE(late.due(123'456'789));
    EXPECT_FALSE(late.due(123'456'790));
}
