// Installation runs in progress, and those that a stop (the process killed,
// the power gone) interrupted. While a run changes the machine, the
// machine's part of the registry, which only administrators can change,
// names its working folder and its process; the folder holds the run's
// journal (run_journal.h) and backups. A later start of the setup program
// or of the uninstaller finishes every run whose process is gone: one that
// reached its end loses its backups; any other is undone from its journal.
#pragma once

#include "undo/uninstall_log.h"

#include <string>
#include <vector>

namespace kiv {

#ifdef _WIN32
// The lines that report the undoing of a run (or of a failed one): what
// could not be undone, and where its original is kept.
std::vector<std::wstring> undo_failure_lines(std::vector<uninstall_log::undo_failure> const& failures);

// The registry's mark of this process's run, whose working folder is
// `work_folder`, set when made. Throws std::system_error when it cannot be
// set. It is removed by remove() only: a run that ends in any other way
// leaves it for the next start.
class run_marker {
public:
    explicit run_marker(std::wstring const& work_folder);
    run_marker(run_marker const&) = delete;
    run_marker& operator=(run_marker const&) = delete;

    // The run has ended: completed, or undone by itself.
    void remove();

private:
    std::wstring name_;
};

// Finishes the interrupted runs as described above; the lines to report
// (none when there was nothing to undo). A run whose journal cannot be read
// or does not check is reported and left with its folder and mark. A run
// whose journal has a torn end, or that could not be undone whole, is undone
// as far as its journal reads and then kept: its folder and its mark stay,
// the mark saying that it was undone, and every later start reports it (as
// a journal that cannot be read) without undoing it again, until the folder
// is gone.
std::vector<std::wstring> finish_interrupted_runs();
#endif

}  // namespace kiv
