// What the uninstaller does with the records of the uninstall log, decided
// without touching the machine: which records it undoes and how, in what
// order, whether a shared data file is removed, and the text of the message
// that ends the run.
#pragma once

#include "records/log_record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class undo_kind {
    remove_file,           // an installed file or a shortcut
    remove_data_file,      // a shared data file or a sample: removed only when proven the product's, unchanged
    remove_folder,         // a created folder, when it is empty
    remove_uninstall_key,  // the product's entry in Windows' list of installed programs
    remove_class_keys,     // what the product's registration run wrote under the classes key
    unknown_record,        // a record of the unnamed type: not undone, reported
    // The running uninstaller, and the folders that hold it: they can go only
    // once it has ended (see self_removal.h).
    remove_after_exit,
    remove_folder_after_exit,
    // A record whose path lies outside every folder the uninstaller may act
    // in (see confine_to_roots): reported, never acted on.
    outside_roots,
    // A shortcut record whose path is no shortcut (".lnk" file): reported,
    // never acted on.
    not_a_shortcut,
};

struct undo_step {
    undo_kind kind;
    std::wstring path;  // empty for the registry steps
    // The folder below which the step acts (confine_to_roots): nothing on
    // the way from it to `path` may be a link.
    std::wstring root = {};
    friend bool operator==(undo_step const&, undo_step const&) = default;
};

// A folder below which the uninstaller may remove what its log names: the
// installation folder, the shell folders that the payload's placeholders
// name; in a Start-menu folder only shortcuts (".lnk" files) and folders.
struct uninstall_root {
    std::wstring folder;
    bool shortcuts_only = false;
};

// The log lies in the installation folder, which a person may have put
// anywhere, and names every path it removes. So that an altered log cannot
// steer the uninstaller, running with administrator rights, into anything
// else, each file and folder step gets the deepest root that holds its path
// (compared as normal absolute paths: other drives stay outside), and a step
// outside every root becomes outside_roots. So does a step whose path is not
// fully qualified or holds a "." or ".." element, wherever it leads: the
// installer never writes such a path.
void confine_to_roots(std::vector<undo_step>& steps, std::span<uninstall_root const> roots);

// The steps for `records` (in the order of the log), for an uninstaller
// running from `own_program`:
// - records are undone from the last to the first, folders after everything
//   else, the deepest first (records of the same depth in reverse order);
// - a file or shortcut record that is not done was never completed: what is
//   at its path may not be the product's, so it is left alone; the registry
//   records are undone either way, since a half-written key is the product's
//   all the same;
// - a file of payload kind 3 (shared data) or 4 (sample) becomes
//   remove_data_file: users and other programs own such files too; so does
//   every other file outside the uninstaller's own folder (the installation
//   folder): there it goes only when the companion of the log holds the
//   checksum of what was written and the file still has it;
// - a shortcut record (Start menu or desktop) whose path is no ".lnk" file
//   becomes not_a_shortcut: the installer writes no other;
// - the file that is `own_program`, and created folders that hold it, wait
//   for the uninstaller's end;
// - the DirectX update is not undone: the runtime belongs to Windows and
//   other programs use it.
std::vector<undo_step> plan_uninstall(std::span<kiv::log_record const> records, std::wstring const& own_program);

// How many of the folders that hold `own_program`, from its own folder up,
// the steps remove once the uninstaller has ended (remove_folder_after_exit):
// its folder and those above it, as long as each is among them. A created
// folder above one that the installation did not create stays.
std::size_t folder_levels_after_exit(std::span<undo_step const> steps, std::wstring const& own_program);

// The program that an "UninstallString" `command` names: the part in double
// quotes, or the command as it stands; empty when a quote is not closed.
std::wstring command_program(std::wstring const& command);

// Whether the "UninstallString" `command` names the uninstaller at
// `own_program`: the path as it stands, or the part in double quotes.
bool names_this_uninstaller(std::wstring const& command, std::wstring const& own_program);

// The records that a run which could not remove everything writes back to
// the log, so that the uninstaller can be run on it again: the files and
// shortcuts whose paths are in `left` (not removed, or removed only at the
// next restart), the uninstaller itself (`own_program`, which stays with its
// log), the created folders that `still_there` finds, and the Uninstall key,
// which stays until nothing is left.
std::vector<kiv::log_record> remaining_records(std::span<kiv::log_record const> records,
                                               std::vector<std::wstring> const& left, std::wstring const& own_program,
                                               std::function<bool(std::wstring const&)> const& still_there);

// What a run could not do.
struct uninstall_outcome {
    struct failure {
        std::wstring name;    // a path, a registry key, or a text for an unreadable line
        std::wstring reason;  // the system's text of the error, or empty
    };
    std::vector<failure> failed;
    // Data files and samples that were changed or were not the product's,
    // folders that still hold other files, an Uninstall key of another
    // installation: kept on purpose.
    std::vector<std::wstring> kept;
    // Files in use, deleted by Windows at the next restart.
    std::vector<std::wstring> scheduled;
    // The paths of the records that are not done yet (failed or scheduled):
    // they stay in the log.
    std::vector<std::wstring> left;
    // The running uninstaller, which its clean-up copy removes, with the
    // emptied folders that hold it, once it has ended.
    std::vector<std::wstring> after_exit;
};

// The texts of the final message, in the user's language.
struct report_texts {
    std::wstring removed;         // "'{0}' has been removed from your computer."
    std::wstring failed_heading;  // "These items could not be removed:"
    std::wstring kept_heading;    // "These items ... were kept:"
    std::wstring more;            // "...and {0} more."
    std::wstring scheduled_heading;  // "These items are in use and will be removed when Windows restarts:"
    std::wstring incomplete;      // "'{0}' has not been completely removed from your computer."
    std::wstring after_exit;      // "The uninstaller \"{0}\" is removed as soon as it has ended, ..."
};

// The final message: `removed` (its "{0}" filled with `product`) when
// nothing failed and nothing waits for the restart, else `incomplete`, so
// that its first line never calls a partial removal complete; then the
// failures (each with its reason in parentheses) under `failed_heading`,
// then what goes at the next restart under `scheduled_heading`, then what
// was kept under `kept_heading`; a list that is empty is left out,
// a longer one is cut after `list_limit` items with `more`. Last, for each
// path that waits for the uninstaller's end, `after_exit` with that path.
std::wstring report_text(uninstall_outcome const& outcome, report_texts const& texts, std::wstring const& product,
                         std::size_t list_limit = 10);

// The exit code of a run: 0 removed (changed data files may have been kept
// on purpose), 1 nothing done (the user said no, the product is running,
// another setup program runs, the uninstaller is not in the registered
// installation folder or that folder is not kept by the administrators),
// 2 removed except for the failures reported, 3 the log cannot be read.
enum uninstall_exit_code : int { exit_removed = 0, exit_nothing_done = 1, exit_incomplete = 2, exit_no_log = 3 };
