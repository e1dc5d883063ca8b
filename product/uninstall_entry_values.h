// The values of the product's entry in Windows' list of installed programs,
// as plain data in the order they are written.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct uninstall_entry_value {
    std::wstring name;
    // A text (REG_SZ, written with its NUL) or a number (REG_DWORD).
    std::variant<std::wstring, std::uint32_t> data;
};

// Windows' list of installed programs, below HKEY_LOCAL_MACHINE.
inline constexpr wchar_t uninstall_key_path[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The key below "Software\Microsoft\Windows\CurrentVersion\Uninstall".
std::wstring const& uninstall_entry_key_name();

// The thirteen values for an installation whose uninstaller and main program
// are at the given paths, made in the installer language `language_index`.
std::vector<uninstall_entry_value> uninstall_entry_values(std::wstring const& uninstaller_path,
                                                          std::wstring const& main_program_path,
                                                          std::int32_t language_index);
