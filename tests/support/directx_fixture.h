// What the tests of the DirectX runtime update share: an install page that
// records what it is shown, and a working folder per test, made and held as
// an installation run makes it, that holds the engine's stand-in
// (tools/stand_ins/dsetup.c) with the answers the test chooses, made the
// session's working folder.
#pragma once

#include "install/install_session.h"
#include "install/installation_page.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "undo/backup.h"
#include "records/log_record.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "tools/stand_ins/stand_in_names.h"
#include "guarded_files/protected_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The install page as the step sees it, recording what it is shown.
class recording_page : public installation_page {
public:
    recording_page() {
        window_ = CreateWindowExW(0, L"STATIC", L"install page", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    }
    ~recording_page() override { DestroyWindow(window_); }

    void set_status(std::wstring const& text) override { statuses.push_back(text); }
    void append_log(std::wstring const& text) override { log += text; }
    void show_progress() override {}
    void set_progress(int) override {}
    void pump_messages() override {
        ++pumps;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    HWND window() const override { return window_; }

    std::vector<std::wstring> statuses;
    std::wstring log;
    int pumps = 0;

private:
    HWND window_;
};

inline std::string file_text(std::wstring const& path) {
    std::ifstream file(kiv::native_path(path), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void write_file(std::wstring const& path, std::string const& bytes) {
    std::ofstream(kiv::native_path(path), std::ios::binary) << bytes;
}

inline std::string narrow(std::wstring const& text) { return std::string(text.begin(), text.end()); }

// A working folder holding the engine's stand-in and its answers, made the
// session's working folder; the session's records are the test's.
class directx_update : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring name, error_text;
        ASSERT_TRUE(kiv::make_working_folder_name(name, error_text)) << narrow(error_text);
        work_.emplace(name);
        session().work_folder = work();
        session().installed_state = not_installed;
        session().uninstall_log.read(L"");
        records_before_ = session().uninstall_log.new_records().size();
    }
    void TearDown() override {
        session().work_folder.clear();
        if (!work_) return;
        work_->release();
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(work()), ec);
    }

    static install_session& session() { return get_session(); }
    std::wstring work() const { return work_ ? work_->path() : std::wstring(); }

    // The engine (or its variant without the setup calls) with `answers`.
    void place_engine(std::string const& answers, bool version_only = false) {
        ASSERT_TRUE(CopyFileW(stand_in_path(version_only ? L"version_only\\DSetup.dll" : L"DSetup.dll").c_str(),
                              (work() + L"\\DSetup.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(stand_in_path(DSETUP_STAND_IN_COMPANION).c_str(),
                              (work() + L"\\" DSETUP_STAND_IN_COMPANION).c_str(), FALSE));
        write_file(work() + L"\\" DSETUP_STAND_IN_ANSWERS, answers);
    }
    std::string calls() const { return file_text(work() + L"\\" DSETUP_STAND_IN_CALLS); }
    std::string setup_call(char const* flags_and_answers) const {
        return std::string("Setup ") + flags_and_answers + " owner companion " + narrow(work()) + "\n";
    }

    // The records this test added.
    std::vector<kiv::log_record> new_records() const {
        auto const& all = session().uninstall_log.new_records();
        return {all.begin() + static_cast<std::ptrdiff_t>(records_before_), all.end()};
    }

    // The log lines of a step that ran, ending with `result`.
    static std::wstring shown_step(unsigned result) {
        return load_text(text_updating_directx) + load_text(result) + L"\r\n";
    }

    scratch_folder folder_;
    std::optional<kiv::held_protected_folder> work_;
    recording_page page_;
    std::size_t records_before_ = 0;
};
