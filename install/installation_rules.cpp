/*
 * Pure calculations for the installation run: nothing here touches the disk or the page, and only
 * the pump pacer keeps state between calls. The notification handler uses them to turn byte counts
 * into a bar position, errors into a code text, and earlier log records into a decision about a
 * data file.
 */
#include "install/installation_rules.h"

#include "bzip2/compress_error.h"
#include "install/install_session.h"
#include "records/same_path.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>

std::wstring installation_separator() { return std::wstring(45, L'\u2500') + L"\r\n"; }

std::wstring installation_error_code_text(std::error_code error) {
    wchar_t text[24];
    // Unsigned, so that a negative value still prints as eight digits; system error 5 gives
    // "1:00000005".
    auto const value = static_cast<unsigned>(error.value());
    if (error.category() == std::system_category())
        std::swprintf(text, std::size(text), L"1:%08X", value);
    else if (error.category() == std::generic_category())
        std::swprintf(text, std::size(text), L"2:%08X", value);
    else if (error.category() == compress_category())
        std::swprintf(text, std::size(text), L"%d", error.value());
    else
        return L"7";
    return text;
}

int installation_progress_percent(std::uint64_t position, std::uint64_t total) {
    if (total == 0) return 100;
    double const percent = std::floor(static_cast<double>(position) / static_cast<double>(total) * 100.0 + 0.5);
    // Rounding can reach 100 early: 999 of 1000 bytes gives 99.9, rounded to 100 and held at 99.
    if (percent >= 100.0) return position < total ? 99 : 100;
    return static_cast<int>(percent);
}

std::wstring registration_command_line(std::wstring const& main_program, std::uint64_t installed_version) {
    std::wstring line = L"\"" + main_program + L"\" /Register /Background";
    if (installed_version != 0) {
        wchar_t digits[17];
        std::swprintf(digits, std::size(digits), L"%016llx", static_cast<unsigned long long>(installed_version));
        line += L" /update=";
        line += digits;
    }
    return line;
}

shared_data_action shared_data_decision(std::int32_t installed_state,
                                        std::vector<kiv::log_record> const& earlier_records,
                                        std::wstring const& path, bool exists) {
    if (installed_state != not_installed &&
        std::any_of(earlier_records.begin(), earlier_records.end(), [&](kiv::log_record const& r) {
            // A record not marked done doesn't count; the file's existence then decides.
            return r.type == kiv::record_type::installed_file && r.done && kiv::equal_as_paths(r.payload, path);
        }))
        return shared_data_action::leave_recorded;
    return exists ? shared_data_action::leave_and_record : shared_data_action::install;
}

bool pump_pacer::due(std::uint64_t now_ms) {
    // The time moves on only when a call is due: calls at 100, 110 and 115 ms give true, false,
    // true.
    if (pumped_ && now_ms - last_ms_ < interval_ms) return false;
    pumped_ = true;
    last_ms_ = now_ms;
    return true;
}
