// The decisions of the installation procedure that depend on nothing but
// their arguments: the error-code text of a failed extraction, the progress
// bar's position, the command line of the registration run, and what
// becomes of a data file that may already be on the machine.
#pragma once

#include "records/log_record.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

// The line that opens the installation's part of the log box: 45 box-drawing
// horizontals and CR LF.
std::wstring installation_separator();

// The code shown in "Installation failed (Error Code {0}).": "1:" and eight
// upper-case hexadecimal digits for a Windows error, "2:" and eight for an
// errno value, the decimal value for the payload's own errors, "7" for any
// other category.
std::wstring installation_error_code_text(std::error_code error);

// The progress bar's position for `position` of `total` bytes, rounded to
// the nearest percent; 99 rather than 100 while bytes remain.
int installation_progress_percent(std::uint64_t position, std::uint64_t total);

// Paces the message pump of the installation. The extraction reports its
// progress after every block of 4096 bytes, thousands of times a second,
// and each look into an empty message queue and each setting of the cursor
// is a call into the window system: progress lets messages through at most
// once per interval, which keeps the window as responsive as a person can
// see. The first call is always due.
class pump_pacer {
public:
    static constexpr std::uint64_t interval_ms = 15;
    // True when messages are due at `now_ms` (a millisecond clock); the
    // next are due one interval later.
    bool due(std::uint64_t now_ms);

private:
    bool pumped_ = false;
    std::uint64_t last_ms_ = 0;
};

// The exit code with which the installed program reports a successful
// registration run (-10).
inline constexpr std::uint32_t registration_success_code = 0xFFFFFFF6u;

// "<main program>" /Register /Background, and on an update of an installed
// version (`installed_version` not 0) " /update=" and that version in 16
// lower-case hexadecimal digits.
std::wstring registration_command_line(std::wstring const& main_program, std::uint64_t installed_version);

// What the installation does with a data file (payload kind shared_data)
// whose destination is `path`.
enum class shared_data_action {
    leave_recorded,    // the earlier installation installed it: leave it, record nothing
    leave_and_record,  // it exists: leave it, but record it (with a copy as backup)
    install,           // it does not exist: install it like any other file
};
// `installed_state` is the installed_states value of the session;
// `earlier_records` the records of the earlier installation's log.
shared_data_action shared_data_decision(std::int32_t installed_state,
                                        std::vector<kiv::log_record> const& earlier_records,
                                        std::wstring const& path, bool exists);
