// Temporary names of an installation run: the backups that keep replaced
// files until the run has succeeded or been rolled back, the working folder
// and the uninstaller's clean-up copy.
#pragma once

#include "product/product_version.h"

#include <string>
#include <string_view>
#include <system_error>

namespace kiv {

// One random hexadecimal digit, lower case, from the process's name generator.
wchar_t random_hex_digit();

// `pattern` with every "%" replaced by a random hexadecimal digit, joined to
// `folder` (the temporary folder when empty); drawn again while something of
// that name exists (a pattern without "%" gives its one name, taken or not).
// Throws the std::filesystem::filesystem_error "temp_directory_path" when
// there is no temporary folder.
std::wstring make_temp_path(std::wstring_view pattern, std::wstring const& folder = {});

// Sets `source` aside under a fresh name "kiv-%%%%%.tmp" of `folder` (the
// temporary folder when empty), by a copy or by a move, and returns that
// name; empty when the copy or the move failed, and then `error` says why.
// The file is reached from `base` down without following a link
// (guarded_moves.h; an empty base: from the root of the path). With an
// empty `source` it only names a backup for the caller to fill.
std::wstring make_backup(std::wstring const& source, bool copy, std::wstring const& folder = {});
std::wstring make_backup(std::wstring const& source, bool copy, std::wstring const& folder, std::error_code& error,
                         std::wstring const& base = {});

// Sets `source` aside as `backup` (a name that make_backup gave for an empty
// source), as make_backup does. False when that failed or nothing was
// there, and then `error` says why.
bool set_aside_as(std::wstring const& source, std::wstring const& backup, bool copy, std::error_code& error,
                  std::wstring const& base = {});

// `base`, or, when it is empty, the root of `path` ("C:\"): where the guard
// of a record's path starts.
std::wstring base_or_root(std::wstring const& base, std::wstring const& path);

// A fresh name beside `path` ("<path>.%%%%%.new"), drawn again while
// something of that name exists.
std::wstring make_name_beside(std::wstring const& path);

// The folder of the program's own in the Windows folder that holds the
// working folders where the system has no "SystemTemp" (guarded_files/work_parent.h).
inline constexpr std::wstring_view own_work_parent_name = L"" LUMENIX_MAKER_NAME L" Setup";

// A fresh path for `pattern` (as make_temp_path) below the parent of the
// working folders, which only administrators may change. Throws the
// std::filesystem::filesystem_error "temp_directory_path" when there is no
// such parent.
std::wstring make_work_path(std::wstring_view pattern);

// Names the working folder of an installation run, "veltrand_{<uuid>}" below
// the parent of the working folders, into `work_folder`. Without that parent
// the result is false and `error_text` is the error number in eight
// hexadecimal digits followed by " (temp_directory_path)".
bool make_working_folder_name(std::wstring& work_folder, std::wstring& error_text);

}  // namespace kiv
