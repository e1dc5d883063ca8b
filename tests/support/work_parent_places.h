// Where the program makes its working folders on this machine: the system's
// temporary folder (scripts/fresh-prefix.sh makes one in every test prefix),
// or, where a test sets it aside, the program's own folder in the Windows
// folder.
#pragma once

#include "undo/backup.h"
#include "guarded_files/work_parent.h"

#include <windows.h>

#include <string>

inline std::wstring windows_folder() {
    std::error_code ec;
    return kiv::system_windows_folder(ec);
}

inline std::wstring system_temp_folder() { return windows_folder() + L"\\" + std::wstring(kiv::system_temp_name); }

inline std::wstring own_work_parent() {
    return windows_folder() + L"\\" + std::wstring(kiv::own_work_parent_name);
}

// A machine without "<Windows>\SystemTemp" for as long as the object lives
// (the test prefixes have one, as current Windows does): the folder is set
// aside and put back afterwards.
class system_temp_set_aside {
public:
    system_temp_set_aside() { set_aside_ = MoveFileW(system_temp_folder().c_str(), aside().c_str()) != FALSE; }
    system_temp_set_aside(system_temp_set_aside const&) = delete;
    system_temp_set_aside& operator=(system_temp_set_aside const&) = delete;
    ~system_temp_set_aside() {
        if (set_aside_) MoveFileW(aside().c_str(), system_temp_folder().c_str());
    }
    bool set_aside() const { return set_aside_; }

private:
    static std::wstring aside() { return system_temp_folder() + L".aside"; }
    bool set_aside_ = false;
};

// Something other than a folder where the program's own parent would be,
// for as long as the object lives (a folder already there is set aside and
// put back): together with system_temp_set_aside, a machine where no
// working folder can be had.
class own_work_parent_blocked {
public:
    own_work_parent_blocked() {
        set_aside_ = MoveFileW(own_work_parent().c_str(), aside().c_str()) != FALSE;
        HANDLE const file = CreateFileW(own_work_parent().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        blocked_ = file != INVALID_HANDLE_VALUE;
        if (blocked_) CloseHandle(file);
    }
    own_work_parent_blocked(own_work_parent_blocked const&) = delete;
    own_work_parent_blocked& operator=(own_work_parent_blocked const&) = delete;
    ~own_work_parent_blocked() {
        if (blocked_) DeleteFileW(own_work_parent().c_str());
        if (set_aside_) MoveFileW(aside().c_str(), own_work_parent().c_str());
    }
    bool blocked() const { return blocked_; }

private:
    static std::wstring aside() { return own_work_parent() + L".aside"; }
    bool set_aside_ = false;
    bool blocked_ = false;
};
