/*
 * Turns events and errors into single stamped lines and hands them to one process-wide sink. A
 * failure is first put into words by failure_text, from an exception or from its separate parts,
 * and then goes through trace like any other line. With no sink set, trace returns before it reads
 * the clock or formats anything.
 */
#include "winsys/trace.h"

#include "winsys/error_text.h"
#include "winsys/utf8_text.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <utility>

namespace kiv {

namespace {

// Borrowed: whoever sets a sink must put another one, or null, in its place before destroying it.
trace_sink* current_sink = nullptr;

wchar_t const* level_name(trace_level level) {
    switch (level) {
    case trace_level::info: return L"INFO";
    case trace_level::warning: return L"WARN";
    case trace_level::failure: return L"FAIL";
    }
    // Reached only by a value outside the enumeration.
    return L"INFO";
}

// What-strings are UTF-8 (names the program put in them) or ASCII; any
// other bytes are shown as their Latin-1 characters rather than dropped.
std::wstring widened(std::string_view text) {
    try {
        // One malformed byte makes this throw, and then the whole text is widened byte by byte,
        // not just the bad part.
        return utf8_to_wide(text);
    } catch (std::exception const&) {
        return std::wstring(text.begin(), text.end());
    }
}

std::wstring system_text(std::error_code const& error) {
#ifdef _WIN32
    // On Windows this category carries Win32 error numbers, which error_text can look up. Other
    // categories number their errors differently, so they supply their own message.
    if (error.category() == std::system_category())
        return error_text(static_cast<std::uint32_t>(error.value()), 0);
#endif
    return widened(error.message());
}

// The call part of a system error's what(): the text given when it was
// thrown, without the error's message that the library appends.
std::string_view call_of(std::string_view what, std::error_code const& error) {
    // "filesystem error: cannot remove: Access denied [a.txt]", with the message "Access denied",
    // comes out as "cannot remove": the prefix goes, the text is cut at the message, and the
    // trailing colon and blank are trimmed.
    constexpr std::string_view filesystem_prefix = "filesystem error: ";
    if (what.substr(0, filesystem_prefix.size()) == filesystem_prefix) what.remove_prefix(filesystem_prefix.size());
    std::string const message = error.message();
    if (auto const at = what.find(message); at != std::string_view::npos) what = what.substr(0, at);
    while (!what.empty() && (what.back() == ' ' || what.back() == ':')) what.remove_suffix(1);
    // Still a view into the exception's own text, so it must be used while the exception lives.
    return what;
}

}  // namespace

std::wstring trace_line(std::chrono::system_clock::time_point when, trace_level level, std::wstring_view text) {
    using namespace std::chrono;
    // Whole milliseconds, split below into seconds and a remainder: 1500 gives second 1 and
    // ".500".
    auto const since_epoch = duration_cast<milliseconds>(when.time_since_epoch()).count();
    std::time_t const seconds = static_cast<std::time_t>(since_epoch / 1000);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    // The stamp takes 25 characters with a four-digit year. is_trace_line tests for exactly this
    // shape, so the two must change together.
    wchar_t stamp[40] = {};
    std::swprintf(stamp, std::size(stamp), L"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(since_epoch % 1000));
    std::wstring line = stamp;
    line += level_name(level);
    line += L' ';
    for (wchar_t c : text) line += (c == L'\r' || c == L'\n') ? L' ' : c;
    return line;
}

bool is_trace_line(std::wstring_view line) {
    // "dddd-dd-ddTdd:dd:dd.dddZ "
    constexpr std::wstring_view pattern = L"dddd-dd-ddTdd:dd:dd.dddZ ";
    // Also keeps line[i] in range in the loop below.
    if (line.size() < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only the shape is tested, not the values: a month of 99 passes.
        bool const digit = line[i] >= L'0' && line[i] <= L'9';
        if (pattern[i] == L'd' ? !digit : line[i] != pattern[i]) return false;
    }
    return true;
}

trace_sink* replace_trace_sink(trace_sink* sink) noexcept { return std::exchange(current_sink, sink); }

void trace(trace_level level, std::wstring_view text) noexcept {
    if (!current_sink) return;
    try {
        // Formatting allocates, so it stays inside the try too: an exception leaving a noexcept
        // function would end the program.
        current_sink->write_trace(trace_line(std::chrono::system_clock::now(), level, text));
    } catch (...) {
        // The run goes on without its log.
    }
}

std::wstring failure_text(std::wstring_view call, std::wstring_view object, std::error_code const& error) {
    std::wstring text(call);
    if (!object.empty()) {
        if (!text.empty()) text += L' ';
        text += L'"';
        text += object;
        text += L'"';
    }
    wchar_t number[48] = {};
    // The cast shows negative codes by their bits: -2147024891 prints as 0x80070005.
    std::swprintf(number, std::size(number), L"error %d (0x%08X)", error.value(), static_cast<unsigned>(error.value()));
    if (!text.empty()) text += L": ";
    text += number;
    std::wstring const described = system_text(error);
    if (!described.empty()) text += L": " + described;
    return text;
}

std::wstring failure_text(std::exception const& failure) {
    // filesystem_error derives from system_error, so it must be tested first or its path would be
    // lost. Only the first of its two paths is reported.
    if (auto const* file = dynamic_cast<std::filesystem::filesystem_error const*>(&failure))
        return failure_text(widened(call_of(file->what(), file->code())), file->path1().wstring(), file->code());
    if (auto const* system = dynamic_cast<std::system_error const*>(&failure))
        return failure_text(widened(call_of(system->what(), system->code())), L"", system->code());
    return widened(failure.what());
}

void trace_failure(std::wstring_view action, std::exception const& failure) noexcept {
    try {
        // The text is put together before trace is entered, so trace's own try does not cover it.
        trace(trace_level::failure, std::wstring(action) + L" failed: " + failure_text(failure));
    } catch (...) {
    }
}

void trace_failure(std::wstring_view action, std::wstring_view call, std::wstring_view object,
                   std::error_code const& error) noexcept {
    try {
        trace(trace_level::failure, std::wstring(action) + L" failed: " + failure_text(call, object, error));
    } catch (...) {
    }
}

}  // namespace kiv
