// The troubleshooting lines: their time stamp and level, which lines count
// as trace lines, and the words a failure is told in.
#include "winsys/trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Stands in for the report file. It copies each line, because a string_view does not own its
// characters and they may be gone after the call.
struct collected final : kiv::trace_sink {
    std::vector<std::wstring> lines;
    void write_trace(std::wstring_view line) override { lines.emplace_back(line); }
};

}  // namespace

TEST(trace, a_line_is_time_in_utc_level_and_text_on_one_line) {
    using namespace std::chrono;
    // 2026-12-18 09:39:27.045 UTC
    system_clock::time_point const when{seconds{1797586767} + milliseconds{45}};
    EXPECT_EQ(kiv::trace_line(when, kiv::trace_level::info, L"Folder C:\\Apps chosen"),
              L"2026-12-18T09:39:27.045Z INFO Folder C:\\Apps chosen");
    // The \r and the \n each become a space, which explains the two spaces. A line break in the
    // text would otherwise leave a second line without a stamp.
    EXPECT_EQ(kiv::trace_line(when, kiv::trace_level::warning, L"two\r\nlines"),
              L"2026-12-18T09:39:27.045Z WARN two  lines");
    // The epoch shows that milliseconds are padded to three digits, and that an empty text still
    // leaves the space after the level.
    EXPECT_EQ(kiv::trace_line(system_clock::time_point{}, kiv::trace_level::failure, L""),
              L"1970-01-01T00:00:00.000Z FAIL ");
}

// What counts is the 24-character stamp with the space after it. The second row has nothing behind
// that space and still passes, the third lacks the space and fails, and the level is not looked
// at.
TEST(trace, only_time_stamped_lines_are_trace_lines) {
    struct row {
        std::wstring line;
        bool trace;
    };
    for (row const& r : {
             row{L"2026-12-18T09:39:27.045Z INFO x", true},
             row{L"2026-12-18T09:39:27.045Z ", true},
             row{L"2026-12-18T09:39:27.045Z", false},
             row{L"2026-12-18 09:39:27.045Z INFO x", false},
             row{L"Copying File \"Lumenix.exe\"... OK", false},
             row{L"2026-12-18T09:39:27.04xZ INFO x", false},
             row{L"", false},
         })
        EXPECT_EQ(kiv::is_trace_line(r.line), r.trace) << std::string(r.line.begin(), r.line.end());
}

TEST(trace, lines_go_to_the_sink_that_is_set_and_nowhere_without_one) {
    collected sink;
    kiv::trace_info(L"before");
    // The sink is a local object, so the previous one has to be back in place before this function
    // returns; later trace calls would otherwise reach a destroyed object.
    kiv::trace_sink* const previous = kiv::replace_trace_sink(&sink);
    kiv::trace_info(L"decided");
    // The three failures take different ways to their words: an exception with an error code, a
    // call with its path and code given one by one, and an exception that has nothing but a
    // message.
    kiv::trace_failure(L"Writing the Uninstall key", std::system_error(5, std::system_category(), "RegSetValueExW"));
    kiv::trace_failure(L"Starting the program", L"CreateProcessW", L"C:\\Apps\\Lumenix.exe",
                       std::error_code(2, std::system_category()));
    kiv::trace_failure(L"Reading", std::runtime_error("bad data"));
    // The returned pointer shows that this sink was still the one installed.
    EXPECT_EQ(kiv::replace_trace_sink(previous), &sink);
    kiv::trace_info(L"after");

    // Four lines for the five calls between "before" and "after" would be one too few to hide a
    // loss: one info line and three failures were traced, and the two outer calls left nothing
    // here.
    ASSERT_EQ(sink.lines.size(), 4u);
    for (auto const& line : sink.lines) EXPECT_TRUE(kiv::is_trace_line(line));
    EXPECT_EQ(sink.lines[0].substr(24), L" INFO decided");
    // Compares the start after the stamp only, because the system's own words for an error differ
    // between platforms and languages.
    auto const starts = [](std::wstring const& line, std::wstring const& start) {
        return line.substr(24, start.size()) == start;
    };
    EXPECT_TRUE(starts(sink.lines[1], L" FAIL Writing the Uninstall key failed: RegSetValueExW: error 5 (0x00000005): "))
        << std::string(sink.lines[1].begin(), sink.lines[1].end());
    EXPECT_TRUE(starts(sink.lines[2],
                       L" FAIL Starting the program failed: CreateProcessW \"C:\\Apps\\Lumenix.exe\": error 2 (0x00000002): "));
    EXPECT_EQ(sink.lines[3].substr(24), L" FAIL Reading failed: bad data");
}

TEST(trace, a_file_system_failure_names_its_call_its_path_and_its_error) {
    std::filesystem::filesystem_error const full("cannot write file", std::filesystem::path(L"/data/Lumenix.exe"),
                                                 std::make_error_code(std::errc::no_space_on_device));
    std::wstring const text = kiv::failure_text(full);
    // The number is taken from errc and not written out, since its value belongs to the platform.
    std::wstring const start = L"cannot write file \"" + std::filesystem::path(L"/data/Lumenix.exe").wstring() +
                               L"\": error " + std::to_wstring(static_cast<int>(std::errc::no_space_on_device)) + L" (0x";
    EXPECT_EQ(text.substr(0, start.size()), start) << std::string(text.begin(), text.end());
    // After "(0x" come eight digits and "): ", 11 characters in all, so more than 12 means that
    // some of the system's message is there too.
    EXPECT_GT(text.size(), start.size() + 12) << "the system's text of the error follows";
}
