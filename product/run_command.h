// What the installer's and the uninstaller's command lines ask for: the
// wizard (no arguments), or a run without a person at the screen, and the
// exit codes that deployment tools read (Windows Installer's own numbers).
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class run_mode {
    wizard,   // the five pages, as without arguments
    quiet,    // "/quiet" or "/S": no window, no question
    passive,  // "/passive": the status line and the progress bar only
    help,     // "/?": a box that lists the options
};

struct setup_command {
    run_mode mode = run_mode::wizard;
    // "/D=<folder>": the installation folder (the rest of the line).
    std::optional<std::wstring> install_folder;
    // "/LANG=<code>": a two-letter code or a Windows language identifier.
    std::optional<std::wstring> language;
    bool start_menu_shortcut = true;  // "/NOSTARTMENU" clears it
    bool desktop_shortcut = true;     // "/NODESKTOP" clears it
    // "/ALLOWUNSAFEFOLDER": installs into a folder that someone other than
    // the administrators could rename or replace (guarded_files/folders_on_way.h),
    // which is otherwise refused.
    bool allow_unsafe_folder = false;
    // "/LOG=<file>": the log box's lines and the outcome, as the run goes.
    std::optional<std::wstring> log_file;
};

// The name of the switch that allows such a folder, as the refusal names it.
inline constexpr std::wstring_view allow_unsafe_folder_switch = L"ALLOWUNSAFEFOLDER";

// The installer's arguments; unknown ones are ignored, as they always were.
setup_command read_setup_command(std::wstring_view arguments);

struct uninstall_command {
    bool quiet = false;  // "/quiet" or "/S"
    std::optional<std::wstring> log_file;
};

// The uninstaller's arguments; unknown ones are ignored.
uninstall_command read_uninstall_command(std::wstring_view arguments);

// The language index named by a "/LANG=" value given as a Windows language
// identifier in decimal (1031) or hexadecimal (0x0407); none for anything
// else (a two-letter code is the platform's to look up).
std::optional<int> language_index_of_number(std::wstring_view value);

// How an unattended run ends, in Windows Installer's numbers.
enum run_exit_code : int {
    exit_success = 0,
    exit_user_cancelled = 1602,
    exit_install_failure = 1603,
    exit_another_setup_running = 1618,
    exit_newer_version_installed = 1638,
    exit_restart_required = 3010,  // done, but some files go only at the restart
};
