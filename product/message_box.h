// The one way the program shows a message box: owner window, default icons,
// reading order and default caption.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The flags a box is shown with, from the flags its caller gives: a warning
// icon for OK and OK/Cancel boxes and a question icon for Yes/No and
// Yes/No/Cancel boxes that have none; right-to-left reading when the owner
// window is laid out right to left; never the user icon (the program has no
// custom icons).
std::uint32_t message_box_flags(std::uint32_t flags, bool owner_right_to_left);

// The caption of a box shown without one: the product name of the version
// resource, else the program's file name without folder and extension.
std::wstring default_caption_from(std::wstring_view product_name, std::wstring_view program_path);

#ifdef _WIN32
#include <windows.h>

// MessageBoxW owned by the program's active window (enabled first), with the
// flags of message_box_flags; an empty caption means the default caption.
// Returns the button id, 0 when the box could not be shown.
int message_box(std::wstring_view text, std::wstring_view caption, UINT flags);

// The default caption of the running program.
std::wstring const& default_caption();

// The system's text for `code` in language `langid`, in a warning box with
// the default caption.
int error_box(std::uint32_t code, LANGID langid);
// The same in the current installer language.
int error_box(std::uint32_t code);

// The system's text for `result` in a warning box captioned with the
// installer's long title: how the installer tells of a failed lookup.
void installer_failure_box(HRESULT result);
#endif
