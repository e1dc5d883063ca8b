/*
 * Turns log records into ordered undo steps, ties file and folder steps to a permitted folder,
 * selects the records to write back after a partial run, and words the closing message.
 * plan_uninstall leaves its steps without a root, so confine_to_roots has to work on the list
 * before anything acts on it. folder_levels_after_exit reads the same list afterwards, since
 * confining can still change a step's kind. remaining_records and report_text work from what the
 * run has collected.
 */
#include "uninstaller/uninstall_plan.h"

#include "product/payload_kind.h"
#include "product/texts.h"
#include "records/same_path.h"
#include "undo/uninstall_log.h"
#include "text/path_text.h"
#include "guarded_files/link_guard.h"

#include <algorithm>

namespace {

using kiv::log_record;
using kiv::record_type;

// Whether `folder` is `program`'s folder or one above it.
bool holds(kiv::path_facts const& folder, kiv::path_facts const& program) {
    auto const& outer = folder.full_elements();
    auto const& inner = program.full_elements();
    return !outer.empty() && outer.size() < inner.size() &&
           std::equal(outer.begin(), outer.end(), inner.begin(), kiv::equal_ignoring_case);
}

// Gives no value for a record that needs no step. Folder and registry records are undone without
// looking at done; file, shortcut and unnamed records only when it is set.
std::optional<undo_step> step_for(log_record const& record, kiv::path_facts const& own_program,
                                  std::wstring const& own_folder) {
    switch (record.type) {
    case record_type::created_folder:
        if (holds(kiv::path_facts(record.payload), own_program))
            return undo_step{undo_kind::remove_folder_after_exit, record.payload};
        return undo_step{undo_kind::remove_folder, record.payload};
    case record_type::installed_file:
        if (!record.done || record.payload.empty()) return std::nullopt;
        // Tested before the kinds below, because the running program would otherwise become an
        // ordinary file or data file step.
        if (kiv::same_path(kiv::path_facts(record.payload), own_program))
            return undo_step{undo_kind::remove_after_exit, record.payload};
        // Outside the installation folder only what the checksums prove the
        // product's and unchanged goes, whatever its kind.
        if (record.detail == shared_data || record.detail == sample || !kiv::is_inside(own_folder, record.payload))
            return undo_step{undo_kind::remove_data_file, record.payload};
        return undo_step{undo_kind::remove_file, record.payload};
    case record_type::program_link:
    case record_type::desktop_link:
        if (!record.done || record.payload.empty()) return std::nullopt;
        if (!kiv::is_shortcut_file(record.payload)) return undo_step{undo_kind::not_a_shortcut, record.payload};
        return undo_step{undo_kind::remove_file, record.payload};
    case record_type::uninstall_key: return undo_step{undo_kind::remove_uninstall_key, {}};
    case record_type::class_registration: return undo_step{undo_kind::remove_class_keys, {}};
    case record_type::directx_update: return std::nullopt;
    default:  // the unnamed type 3
        if (!record.done) return std::nullopt;
        return undo_step{undo_kind::unknown_record, record.payload};
    }
}

// Whether the root allows the step at all.
bool allowed_in(uninstall_root const& root, undo_step const& step) {
    if (!root.shortcuts_only) return true;
    // Data files, the running program and the folders that wait for its exit find no place in a
    // shortcuts-only root, even when their path lies in it.
    return step.kind == undo_kind::remove_folder || (step.kind == undo_kind::remove_file && kiv::is_shortcut_file(step.path));
}

// A path as the installer writes it: a drive letter or a server's share,
// then names, none of them "." or "..".
bool is_plain_full_path(std::wstring const& path) {
    // The length is tested first so that the indexes are valid. C:file, with no separator after
    // the colon, depends on the drive's current folder and is refused.
    bool const drive = path.size() >= 3 && path[1] == L':' && is_path_separator(path[2]) &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    bool const share = path.size() >= 3 && is_path_separator(path[0]) && is_path_separator(path[1]) &&
                       !is_path_separator(path[2]);
    if (!drive && !share) return false;
    std::vector<std::wstring_view> const names = path_elements(path);
    // A device path ("\\?\", "\\.\") is no share.
    if (share && (names.size() < 2 || names[0] == L"?" || names[0] == L".")) return false;
    return std::none_of(names.begin(), names.end(), [](std::wstring_view name) { return name == L"." || name == L".."; });
}

bool is_folder_step(undo_step const& step) {
    return step.kind == undo_kind::remove_folder || step.kind == undo_kind::remove_folder_after_exit;
}

}  // namespace

std::vector<undo_step> plan_uninstall(std::span<log_record const> records, std::wstring const& own_program) {
    kiv::path_facts const own(own_program);
    std::wstring const own_folder(parent_of(own_program));
    std::vector<undo_step> steps;
    for (auto record = records.rbegin(); record != records.rend(); ++record)
        if (auto step = step_for(*record, own, own_folder)) steps.push_back(std::move(*step));
    // Folders last, the deepest first: a folder can go only once what it
    // holds has gone.
    auto const folders = std::stable_partition(steps.begin(), steps.end(),
                                               [](undo_step const& s) { return !is_folder_step(s); });
    // A stable sort keeps the reverse log order among folders of equal depth: records C:\A,
    // C:\A\B, C:\D arrive here as C:\D, C:\A\B, C:\A and leave as C:\A\B, C:\D, C:\A.
    std::stable_sort(folders, steps.end(), [](undo_step const& a, undo_step const& b) {
        return kiv::path_elements(a.path).size() > kiv::path_elements(b.path).size();
    });
    return steps;
}

std::size_t folder_levels_after_exit(std::span<undo_step const> steps, std::wstring const& own_program) {
    std::size_t levels = 0;
    for (std::wstring_view folder = parent_of(own_program); !folder.empty();) {
        std::wstring const wanted(folder);
        // Two paths that each lie inside the other are the same folder, so this test counts on
        // is_inside accepting equal paths.
        bool const removed = std::any_of(steps.begin(), steps.end(), [&](undo_step const& step) {
            return step.kind == undo_kind::remove_folder_after_exit && kiv::is_inside(step.path, wanted) &&
                   kiv::is_inside(wanted, step.path);
        });
        if (!removed) break;
        ++levels;
        std::wstring_view const above = parent_of(folder);
        // Ends the loop where parent_of gives a folder back as its own parent, which would
        // otherwise repeat forever.
        if (above == folder) break;
        folder = above;
    }
    return levels;
}

std::wstring command_program(std::wstring const& command) {
    if (!command.starts_with(L'"')) return command;
    std::size_t const end = command.find(L'"', 1);
    return end == std::wstring::npos ? std::wstring() : command.substr(1, end - 1);
}

bool names_this_uninstaller(std::wstring const& command, std::wstring const& own_program) {
    std::wstring const path = command_program(command);
    return !path.empty() && kiv::same_path(kiv::path_facts(path), kiv::path_facts(own_program));
}

std::vector<log_record> remaining_records(std::span<log_record const> records, std::vector<std::wstring> const& left,
                                          std::wstring const& own_program,
                                          std::function<bool(std::wstring const&)> const& still_there) {
    kiv::path_facts const own(own_program);
    auto const is_left = [&left](std::wstring const& path) {
        return std::any_of(left.begin(), left.end(), [&](std::wstring const& l) { return kiv::equal_as_paths(l, path); });
    };
    std::vector<log_record> kept;
    for (log_record const& record : records) {
        bool keep = false;
        switch (record.type) {
        // Whether a folder's record stays is asked of still_there alone; neither left nor done
        // counts.
        case record_type::created_folder: keep = still_there(record.payload); break;
        case record_type::installed_file:
            keep = record.done && !record.payload.empty() &&
                   (is_left(record.payload) || kiv::same_path(kiv::path_facts(record.payload), own));
            break;
        case record_type::program_link:
        case record_type::desktop_link: keep = record.done && is_left(record.payload); break;
        case record_type::uninstall_key: keep = true; break;
        default: break;  // done for good, or never undone
        }
        // Kept records stay in log order, which plan_uninstall relies on when a later run walks
        // them backwards.
        if (keep) kept.push_back(record);
    }
    return kept;
}

namespace {

void append_list(std::wstring& text, std::wstring const& heading, std::vector<std::wstring> const& items,
                 std::wstring const& more, std::size_t limit) {
    text += L"\n\n";
    text += heading;
    // With 13 items and a limit of 10, ten are listed and the text in more gets the number 3. An
    // empty list would still print its heading, so report_text tests for that first.
    std::size_t const shown = std::min(items.size(), limit);
    for (std::size_t i = 0; i < shown; ++i) text += L"\n" + items[i];
    if (shown < items.size()) text += L"\n" + format_text(more, std::to_wstring(items.size() - shown));
}

}  // namespace

std::wstring report_text(uninstall_outcome const& outcome, report_texts const& texts, std::wstring const& product,
                         std::size_t list_limit) {
    // Items kept on purpose and paths waiting for the exit do not make a removal incomplete.
    bool const complete = outcome.failed.empty() && outcome.scheduled.empty();
    std::wstring text = format_text(complete ? texts.removed : texts.incomplete, product);
    if (!outcome.failed.empty()) {
        std::vector<std::wstring> items;
        for (auto const& failure : outcome.failed)
            items.push_back(failure.reason.empty() ? failure.name : failure.name + L" (" + failure.reason + L")");
        append_list(text, texts.failed_heading, items, texts.more, list_limit);
    }
    if (!outcome.scheduled.empty())
        append_list(text, texts.scheduled_heading, outcome.scheduled, texts.more, list_limit);
    if (!outcome.kept.empty()) append_list(text, texts.kept_heading, outcome.kept, texts.more, list_limit);
    for (std::wstring const& path : outcome.after_exit) text += L"\n\n" + format_text(texts.after_exit, path);
    return text;
}

void confine_to_roots(std::vector<undo_step>& steps, std::span<uninstall_root const> roots) {
    for (undo_step& step : steps) {
        switch (step.kind) {
        // Registry steps have an empty path, which the path test below would turn into
        // outside_roots; the other kinds here are not acted on and need no root.
        case undo_kind::remove_uninstall_key:
        case undo_kind::remove_class_keys:
        case undo_kind::unknown_record:
        case undo_kind::outside_roots:
        case undo_kind::not_a_shortcut: continue;
        default: break;
        }
        // A step refused here loses even an after-exit kind, so folder_levels_after_exit no longer
        // counts its folder.
        if (!is_plain_full_path(step.path)) {
            step.kind = undo_kind::outside_roots;
            continue;
        }
        uninstall_root const* best = nullptr;
        for (uninstall_root const& root : roots) {
            if (root.folder.empty() || !kiv::is_inside(root.folder, step.path) || !allowed_in(root, step)) continue;
            // A root inside the best one so far replaces it: for C:\A\B\f, C:\A gives way to
            // C:\A\B, in whichever order the two come.
            if (!best || kiv::is_inside(best->folder, root.folder)) best = &root;
        }
        // A step that waits for the exit keeps its kind when no root fits, and its root stays
        // empty.
        if (best) {
            step.root = best->folder;
        } else if (step.kind != undo_kind::remove_after_exit && step.kind != undo_kind::remove_folder_after_exit) {
            step.kind = undo_kind::outside_roots;
        }
    }
}
