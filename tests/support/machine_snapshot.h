// What a run of the setup program may change on the machine, taken before
// and after the run: every file below the folders given (size and CRC-32 of
// the content; folders too, empty ones included) and every key and value
// below the registry keys given (type and raw bytes). Two snapshots compare
// as lists of differences, so a failing test says what changed.
#pragma once

#include "support/work_parent_places.h"
#include "text/crc32.h"
#include "winsys/known_folders.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

class machine_snapshot {
public:
    // A registry key to take, in the view that `view_flag` names
    // (KEY_WOW64_32KEY, KEY_WOW64_64KEY or 0).
    struct registry_place {
        HKEY root;
        std::wstring path;
        REGSAM view_flag;
    };

    machine_snapshot(std::vector<std::wstring> const& folders, std::vector<registry_place> const& keys,
                     std::vector<std::wstring> const& ignored_values = {}) {
        ignored_ = ignored_values;
        for (auto const& folder : folders) take_folder(folder);
        for (auto const& place : keys) take_key(place, place.path);
    }

    // Lines "changed: ...", "added: ...", "removed: ..." for every difference.
    std::vector<std::wstring> differences_from(machine_snapshot const& before) const {
        std::vector<std::wstring> found;
        for (auto const& [name, state] : entries_) {
            auto const earlier = before.entries_.find(name);
            if (earlier == before.entries_.end())
                found.push_back(L"added: " + name);
            else if (earlier->second != state)
                found.push_back(L"changed: " + name);
        }
        for (auto const& [name, state] : before.entries_)
            if (!entries_.count(name)) found.push_back(L"removed: " + name);
        return found;
    }

    bool holds(std::wstring const& name) const { return entries_.count(name) != 0; }

private:
    void take_folder(std::wstring const& folder) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            std::wstring const name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring const path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                entries_[L"folder " + path] = L"";
                take_folder(path);
            } else {
                entries_[L"file " + path] = file_state(path, found);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    static std::wstring file_state(std::wstring const& path, WIN32_FIND_DATAW const& found) {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        crc32_accumulator crc;
        std::vector<char> block(65536);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            crc.update(block.data(), static_cast<std::size_t>(in.gcount()));
        std::uint64_t const size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        return std::to_wstring(size) + L" " + std::to_wstring(crc.value()) + (in.bad() ? L" unreadable" : L"") +
               ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? L" read-only" : L"");
    }

    void take_key(registry_place const& place, std::wstring const& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(place.root, path.c_str(), 0, KEY_READ | place.view_flag, &key) != ERROR_SUCCESS) return;
        std::wstring const shown = L"key " + std::to_wstring(place.view_flag) + L" " + path;
        entries_[shown] = L"";
        std::vector<std::wstring> subkeys;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD name_size = 256;
            if (RegEnumKeyExW(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            subkeys.emplace_back(name, name_size);
        }
        for (DWORD i = 0;; ++i) {
            wchar_t name[16384];
            DWORD name_size = 16384, type = 0, data_size = 0;
            if (RegEnumValueW(key, i, name, &name_size, nullptr, &type, nullptr, &data_size) != ERROR_SUCCESS) break;
            std::wstring const value_name(name, name_size);
            std::vector<BYTE> data(data_size + 1);
            name_size = 16384;
            RegEnumValueW(key, i, name, &name_size, nullptr, &type, data.data(), &data_size);
            bool ignored = false;
            for (auto const& skip : ignored_) ignored |= _wcsicmp(skip.c_str(), value_name.c_str()) == 0;
            if (ignored) continue;
            std::wstring state = std::to_wstring(type) + L":";
            for (DWORD b = 0; b < data_size; ++b) state += std::to_wstring(data[b]) + L",";
            entries_[shown + L" = " + value_name] = state;
        }
        RegCloseKey(key);
        for (auto const& subkey : subkeys) take_key(place, path + L"\\" + subkey);
    }

    std::map<std::wstring, std::wstring> entries_;
    std::vector<std::wstring> ignored_;
};

namespace snapshot_detail {

inline std::wstring csidl_folder(int csidl) {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

inline std::wstring temporary_folder() {
    wchar_t folder[MAX_PATH] = {};
    DWORD const length = GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder, length && folder[length - 1] == L'\\' ? length - 1 : length);
}

}  // namespace snapshot_detail

// Everything an installation of the product may touch: the program files,
// the maker's shared and user data, the public desktop (samples, shortcut),
// the Start menu, the temporary folder, the parents of the working folders
// (the system's temporary folder and the program's own: working folder,
// backups, the uninstaller's clean-up copy), the
// Uninstall entries of both views, the maker's keys, the product's class and
// the user's settings; and `extra_folders`. The wizard's remembered size is
// left out: it is no trace of an installation. The user's key of the maker,
// where the wizard keeps that size, is created first for the same reason.
inline machine_snapshot product_snapshot(std::vector<std::wstring> const& extra_folders = {}) {
    using snapshot_detail::csidl_folder;
    HKEY user_key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Veltrand Works", 0, nullptr, 0, KEY_READ, nullptr, &user_key,
                        nullptr) == ERROR_SUCCESS)
        RegCloseKey(user_key);
    std::vector<std::wstring> folders = {
        known_folder(FOLDERID_ProgramFilesX86),
        csidl_folder(CSIDL_COMMON_APPDATA) + L"\\Veltrand Works",
        csidl_folder(CSIDL_APPDATA) + L"\\Veltrand Works",
        csidl_folder(CSIDL_COMMON_DESKTOPDIRECTORY),
        csidl_folder(CSIDL_COMMON_PROGRAMS),
        snapshot_detail::temporary_folder(),
        system_temp_folder(),
        own_work_parent(),
    };
    folders.insert(folders.end(), extra_folders.begin(), extra_folders.end());
    std::vector<machine_snapshot::registry_place> const keys = {
        {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", KEY_WOW64_32KEY},
        {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", KEY_WOW64_64KEY},
        {HKEY_LOCAL_MACHINE, L"Software\\Veltrand Works", KEY_WOW64_32KEY},
        {HKEY_LOCAL_MACHINE, L"Software\\Veltrand Works", KEY_WOW64_64KEY},
        {HKEY_CLASSES_ROOT, L"Lumenix.Document.8", 0},
        {HKEY_CURRENT_USER, L"Software\\Veltrand Works", 0},
    };
    return machine_snapshot(folders, keys, {L"InstallerSize"});
}
