// A copy of the setup program with a payload of the test's making.
#pragma once

#include "support/scratch_folder.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

// A copy of the setup program whose payload resource `change` rewrites.
inline std::wstring damaged_setup(scratch_folder const& folder, std::wstring const& name,
                           std::function<std::string(std::string)> const& change) {
    std::wstring const copy = folder / name;
    HMODULE setup = LoadLibraryExW(setup_program_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = FindResourceW(setup, MAKEINTRESOURCEW(134), MAKEINTRESOURCEW(260));
    std::string payload;
    if (found) payload.assign(static_cast<char const*>(LockResource(LoadResource(setup, found))),
                              SizeofResource(setup, found));
    FreeLibrary(setup);
    EXPECT_FALSE(payload.empty());
    EXPECT_TRUE(CopyFileW(setup_program_path().c_str(), copy.c_str(), FALSE));
    std::string const changed = change(payload);
    // The resource is English (United States), as the resource compiler
    // stores it.
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    EXPECT_NE(update, nullptr);
    EXPECT_TRUE(UpdateResourceW(update, MAKEINTRESOURCEW(260), MAKEINTRESOURCEW(134),
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), const_cast<char*>(changed.data()),
                                static_cast<DWORD>(changed.size())));
    EXPECT_TRUE(EndUpdateResourceW(update, FALSE));
    // The copy carries the changed payload.
    HMODULE damaged = LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC const found_again = FindResourceW(damaged, MAKEINTRESOURCEW(134), MAKEINTRESOURCEW(260));
    EXPECT_EQ(found_again ? std::string(static_cast<char const*>(LockResource(LoadResource(damaged, found_again))),
                                        SizeofResource(damaged, found_again))
                          : std::string(),
              changed);
    FreeLibrary(damaged);
    return copy;
}
