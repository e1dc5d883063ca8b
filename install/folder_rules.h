// Rules for the installation folder that the options page and the folder
// dialog apply to typed and chosen paths. Text operations only: nothing here
// looks at the file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Compares two path components, letter case aside. The portable one folds
// each character with towlower; the Windows side may pass the system's own
// comparison.
using same_name_fn = bool (*)(std::wstring_view, std::wstring_view);
bool same_name_ignoring_case(std::wstring_view a, std::wstring_view b);

// The number of components of `components` (one or more folder names
// separated by backslashes) when `path` ends with all of them, else 0. A
// drive or a network share is never matched; trailing backslashes do not
// count; texts of 260 characters or more match nothing.
std::size_t path_ends_with(std::wstring_view path, std::wstring_view components,
                           same_name_fn same_name = same_name_ignoring_case);

// `path` made to end with `tail`: unchanged when it already does; otherwise
// the part of the tail that the path does not end with yet is appended
// ("D:\Apps" with "Lumenix 8" gives "D:\Apps\Lumenix 8", "D:\Apps\Veltrand
// Works" with "Veltrand Works\Lumenix 8" gives "...\Veltrand Works\Lumenix 8").
// An empty tail changes nothing.
std::wstring apply_tail(std::wstring_view path, std::wstring_view tail,
                        same_name_fn same_name = same_name_ignoring_case);

// The tail that the folder dialog appends: empty when a character of `text`
// is not `acceptable` in a path, else the text without its trailing dots.
std::wstring usable_tail(std::wstring_view text, bool (*acceptable)(wchar_t));

// A drive letter, a colon and a separator, or a network path.
bool is_absolute_typed_path(std::wstring_view text);

// The lexically normal form of a folder: '/' turned into '\', "." dropped,
// ".." removing the component before it (never the drive or the share),
// repeated and trailing separators removed (a drive's root keeps its own).
std::wstring lexically_normal_folder(std::wstring_view path);

// The installation folder for what the user typed into the options page:
// a relative text is taken inside `program_files`; an empty one is
// `program_files` itself; a drive without a separator ("D:Apps") is taken
// from the drive's root.
std::wstring folder_from_input(std::wstring_view typed, std::wstring_view program_files);

// A path typed into the folder dialog, prepared for qualification.
struct typed_path {
    std::uint32_t error = 0;             // a Windows error or HRESULT to report, 0 if none
    std::wstring text;                   // trimmed; "D:" became "D:\"
    bool use_current_directory = false;  // nothing was typed
};

// Too long a text is refused with HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
// otherwise blanks around the text and one trailing backslash go (a root
// keeps its backslash) and a bare drive gets one.
typed_path prepare_typed_path(std::wstring_view typed);

// The longest path, in characters without the terminating null, that the
// folder rules accept.
inline constexpr std::size_t longest_path = 259;

// Why a folder cannot be the installation folder.
enum class folder_problem {
    none,
    not_full_path,    // no drive and no network share at its start (or empty)
    bad_character,    // a name holds < > : " / | ? * or a control character
    bad_ending,       // a name ends with a dot or a space, which Windows drops
    device_name,      // a name that Windows keeps for a device (CON, NUL, COM1, LPT1.txt, ...)
    too_long,         // the installation's files would not fit below the longest path
    no_such_drive,    // its drive does not exist (install_folder_check.h looks)
};

struct folder_check {
    folder_problem problem = folder_problem::none;
    std::wstring part;  // the name at fault; for no_such_drive the drive ("D:")
};

// What a folder's text alone says against it as the installation folder:
// every name after its root is a name that Windows can create, and a path
// of `longest_inside` more characters (a separator and the longest name
// that the installation writes inside) stays within longest_path. The
// folder is as folder_from_input gives it.
folder_check check_folder_text(std::wstring_view folder, std::size_t longest_inside);

// The drive of a folder that starts with one ("D:"); empty for a network path.
std::wstring drive_of(std::wstring_view folder);
