// A failure of the payload tool: its message and the error code it reports.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

class tool_failure : public std::runtime_error {
public:
    tool_failure(std::string const& message, std::error_code code)
        : std::runtime_error(message), code_(code) {}
    std::error_code code() const noexcept { return code_; }

private:
    std::error_code code_;
};

// Bad input that the operating system did not report: a manifest line, an option value.
[[noreturn]] inline void throw_invalid_input(std::string const& message) {
    throw tool_failure(message, std::make_error_code(std::errc::invalid_argument));
}
