/*
 * Turns split command-line switches into option structures, and a language number into a language
 * index. Both readers take the switches from left to right, so a repeated folder, language or log
 * file replaces the earlier one. A switch that fits no branch is passed over without a report, and
 * values are stored as given, without a check that they can be used.
 */
#include "product/run_command.h"

#include "product/languages.h"
#include "text/command_line.h"

#include <cwchar>

namespace {

using kiv::same_switch;

bool is_quiet(std::wstring_view name) { return same_switch(name, L"quiet") || same_switch(name, L"S"); }

}  // namespace

setup_command read_setup_command(std::wstring_view arguments) {
    setup_command command;
    for (kiv::command_switch const& word : kiv::split_switches(arguments, {L"D"})) {
        std::wstring_view const name = word.name;
        if (name.empty()) continue;
        if (is_quiet(name) && !word.value) {
            command.mode = run_mode::quiet;
        } else if (same_switch(name, L"passive") && !word.value) {
            // Quiet wins in either order: "/passive /quiet" and "/quiet /passive" both end as
            // quiet.
            if (command.mode != run_mode::quiet) command.mode = run_mode::passive;
        } else if (name == L"?" || same_switch(name, L"help")) {
            // Help ends the reading at once: it overrides a mode set before it, and the switches
            // after it are not read.
            command.mode = run_mode::help;
            return command;
        } else if (same_switch(name, L"D") && word.value && !word.value->empty()) {
            command.install_folder = *word.value;
        } else if (same_switch(name, L"LANG") && word.value && !word.value->empty()) {
            command.language = *word.value;
        } else if (same_switch(name, L"LOG") && word.value && !word.value->empty()) {
            command.log_file = *word.value;
        } else if (same_switch(name, L"NOSTARTMENU")) {
            command.start_menu_shortcut = false;
        } else if (same_switch(name, L"NODESKTOP")) {
            command.desktop_shortcut = false;
        } else if (same_switch(name, allow_unsafe_folder_switch) && !word.value) {
            command.allow_unsafe_folder = true;
        }
    }
    return command;
}

uninstall_command read_uninstall_command(std::wstring_view arguments) {
    uninstall_command command;
    for (kiv::command_switch const& word : kiv::split_switches(arguments, {})) {
        if (is_quiet(word.name) && !word.value)
            command.quiet = true;
        else if (same_switch(word.name, L"LOG") && word.value && !word.value->empty())
            command.log_file = *word.value;
    }
    return command;
}

std::optional<int> language_index_of_number(std::wstring_view value) {
    std::wstring const text(value);
    // Six characters are enough for the longest hexadecimal form, "0xFFFF".
    if (text.empty() || text.size() > 6) return std::nullopt;
    wchar_t* end = nullptr;
    unsigned long const number = std::wcstoul(text.c_str(), &end, 0);
    // The end pointer rejects trailing characters, as in "1031x". The upper limit must come before
    // the cast to 16 bits, which would turn 66567 into 1031.
    if (end != text.c_str() + text.size() || number == 0 || number > 0xFFFF) return std::nullopt;
    int const index = kiv::language_index_of_langid(static_cast<std::uint16_t>(number));
    if (index < 0) return std::nullopt;
    return index;
}
