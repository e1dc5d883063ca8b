// What the program tells the user about a failure: the Windows error code of
// an exception and the system's message text for a code.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

// The Windows error code equivalent to a generic (errno-style) condition;
// none for a condition without one.
std::optional<std::uint32_t> windows_error_from_generic(int condition);

// The Windows error code of a failure: the code of a system error of the
// system category, the equivalent of a generic one, none for any other
// exception (the payload's "compress" errors included).
std::optional<std::uint32_t> exception_error_code(std::exception_ptr failure);

// The start-up hands the window helpers the translation of failures into
// error codes (exception_error_code); until then none is known.
using error_code_translator = std::optional<std::uint32_t> (*)(std::exception_ptr);
void set_error_code_translator(error_code_translator translator);

// The code to report for a failure: the translator's answer, or E_FAIL
// (0x80004005) when it has none.
std::uint32_t reported_error_code(std::exception_ptr failure);

// A system message without its trailing blanks, tabs and line ends.
std::wstring trim_message_end(std::wstring text);

#ifdef _WIN32
#include <windows.h>

// The system's message for `code` in language `langid` (the system's own
// choice when that language has none); the text of E_FAIL for a code
// without one or with the customer bit set; at worst "Error".
std::wstring error_text(std::uint32_t code, LANGID langid);
// language/current_error_text.h gives it in the installer's current language.
#endif
