// The shell's standard folders by CSIDL, with a fallback folder.
#pragma once

#include <string>

// The CSIDL values that the destination placeholders use.
namespace csidl {
inline constexpr int personal = 5;                // the user's documents
inline constexpr int desktop_directory = 16;      // the user's desktop
inline constexpr int common_desktop_directory = 25;
inline constexpr int appdata = 26;                // the user's roaming application data
inline constexpr int common_appdata = 35;
inline constexpr int windows = 36;
inline constexpr int system = 37;
inline constexpr int program_files = 38;
inline constexpr int program_files_common = 43;
inline constexpr int common_documents = 46;
// The user's profile folder. The system's lookup answers it from the
// machine's registry (winsys/user_profile.h), never from the user's own.
inline constexpr int profile = 40;
}  // namespace csidl

// The folder `csidl`, or when the shell answers nothing for it and
// `use_fallback` is set, the folder `fallback_csidl`. Folders are never
// created. Throws the "compress" error unexpected_error when neither is found.
std::wstring shell_folder(int csidl, int fallback_csidl, bool use_fallback);

// The folder `csidl` alone, through the same lookup; empty when there is none.
std::wstring find_shell_folder(int csidl);

// One lookup of the shell: the folder's path, or empty when there is none.
// Windows asks SHGetFolderPathW; the build without Windows has no shell
// folders until a lookup is substituted.
using shell_folder_lookup = std::wstring (*)(int csidl);
std::wstring system_shell_folder(int csidl);

// Substitutes the lookup that shell_folder uses (the maker's tool redirects
// the folders below one root, the tests make folders missing); returns the
// previous one. Not for use while an extraction runs.
shell_folder_lookup replace_shell_folder_lookup(shell_folder_lookup lookup) noexcept;

// A short name for the folder `csidl` ("CommonData", "Desktop", ...), empty
// for a CSIDL that the placeholders do not use: for folders redirected below
// one root. The profile has none: redirected, it is the root itself, which
// holds the user's folders.
std::wstring shell_folder_name(int csidl);
