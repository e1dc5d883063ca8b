// The troubleshooting lines of a run: what it decided and did, and every
// failure with its call, object and system error, time-stamped, for the
// administrator who reads the /LOG= file after a deployment failed.
//
// The program's folders trace as they go; the lines go to the sink that the
// run set (the /LOG= file), or nowhere. Each line is handed over whole as it
// is made, so that a run stopped at any instant leaves what it did so far.
#pragma once

#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>

namespace kiv {

enum class trace_level { info, warning, failure };

// "2026-12-18T09:39:27.123Z INFO text": the time in UTC to the millisecond,
// the level in four letters (INFO, WARN, FAIL), the text; no line end.
// Line ends in the text become blanks, so that one event is one line.
std::wstring trace_line(std::chrono::system_clock::time_point when, trace_level level, std::wstring_view text);

// Whether a line of a /LOG= file is a trace line rather than one of the log
// box's own lines, which never start with a time stamp.
bool is_trace_line(std::wstring_view line);

class trace_sink {
public:
    virtual void write_trace(std::wstring_view line) = 0;

protected:
    ~trace_sink() = default;
};

// Sets where traced lines go (null: nowhere) and returns the previous sink.
trace_sink* replace_trace_sink(trace_sink* sink) noexcept;

// Hands one line to the sink; never throws (a log that cannot be written
// does not stop the run).
void trace(trace_level level, std::wstring_view text) noexcept;
inline void trace_info(std::wstring_view text) noexcept { trace(trace_level::info, text); }
inline void trace_warning(std::wstring_view text) noexcept { trace(trace_level::warning, text); }

// A failure's cause in words: the call that failed ("cannot create file",
// "RegSetValueExW"), the object (a path or a key) and the error with its
// number and its system text: `cannot create file "C:\x\a.txt": error 112
// (0x00000070): There is not enough space on the disk.` Any other
// exception gives its what().
std::wstring failure_text(std::exception const& failure);
std::wstring failure_text(std::wstring_view call, std::wstring_view object, std::error_code const& error);

// A FAIL line: "<what was done> failed: <failure_text>".
void trace_failure(std::wstring_view action, std::exception const& failure) noexcept;
void trace_failure(std::wstring_view action, std::wstring_view call, std::wstring_view object,
                   std::error_code const& error) noexcept;

}  // namespace kiv
