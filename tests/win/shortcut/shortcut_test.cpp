// Shell links written through the shell's own link object, read back the
// same way.
#include "install/shortcut.h"
#include "winsys/trace.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Checks create_shortcut by loading the link file it wrote and comparing the stored fields, not
// only the path it returns. The fixture gives each test a program folder with a target in it, and
// enters the single-threaded COM apartment that read_link and most of the calls under test run in.
// The cases cover the fields, the file name, replacement, failure and the other kind of apartment.
// TearDown leaves one COM initialization, so a test that changes the apartment must put one back.
struct link_properties {
    std::wstring target, working_folder, arguments;
};

// The checks are EXPECT because ASSERT returns without a value and so fits only void functions.
// The calling thread must already be in an apartment.
link_properties read_link(std::wstring const& path) {
    Microsoft::WRL::ComPtr<IShellLinkW> link;
    EXPECT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)));
    Microsoft::WRL::ComPtr<IPersistFile> file;
    EXPECT_HRESULT_SUCCEEDED(link.As(&file));
    EXPECT_HRESULT_SUCCEEDED(file->Load(path.c_str(), STGM_READ));
    wchar_t text[MAX_PATH] = {};
    link_properties properties;
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    properties.target = text;
    link->GetWorkingDirectory(text, MAX_PATH);
    properties.working_folder = text;
    // Clears the folder left in the buffer, so that it cannot be taken for the arguments if
    // GetArguments writes nothing.
    text[0] = 0;
    link->GetArguments(text, MAX_PATH);
    properties.arguments = text;
    return properties;
}

class shortcut : public testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        program_folder_ = folder_ / L"Program Files\\Veltrand Works\\Lumenix 8";
        std::filesystem::create_directories(program_folder_);
        target_ = program_folder_ + L"\\Lumenix.exe";
        std::ofstream(std::filesystem::path(target_)) << "MZ";
    }
    void TearDown() override { CoUninitialize(); }

    scratch_folder const folder_;
    std::wstring program_folder_, target_;
    std::wstring folder() const { return folder_.path(); }
};

}  // namespace

TEST_F(shortcut, points_at_the_program_from_its_folder_and_sets_nothing_else) {
    auto path = create_shortcut(target_, folder(), L"Lumenix 8.2c");
    EXPECT_EQ(path, folder() + L"\\Lumenix 8.2c.lnk");
    ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    auto link = read_link(path);
    EXPECT_EQ(link.target, target_);
    EXPECT_EQ(link.working_folder, program_folder_);
    EXPECT_EQ(link.arguments, L"");
}

// Were "Lumenix 8.2c" treated as a file name with the extension ".2c", the link would come out as
// "Lumenix 8.lnk".
TEST_F(shortcut, the_name_defaults_to_the_targets_stem_and_a_dot_is_no_extension) {
    EXPECT_EQ(create_shortcut(target_, folder(), L""), folder() + L"\\Lumenix.lnk");
    EXPECT_EQ(create_shortcut(target_, folder(), L"Lumenix 8.2c"), folder() + L"\\Lumenix 8.2c.lnk");
}

// The two links have different targets, so reading target_ back proves that the content was
// replaced; equal paths alone would not.
TEST_F(shortcut, an_existing_link_of_that_name_is_replaced) {
    auto first = create_shortcut(folder() + L"\\other.exe", folder(), L"Lumenix 8.2c");
    auto second = create_shortcut(target_, folder(), L"Lumenix 8.2c");
    EXPECT_EQ(first, second);
    EXPECT_EQ(read_link(second).target, target_);
}

TEST_F(shortcut, a_folder_that_does_not_exist_fails_with_the_hresult) {
    try {
        create_shortcut(target_, folder() + L"\\missing", L"Lumenix 8.2c");
        FAIL() << "no error";
    } catch (std::system_error const& error) {
        EXPECT_EQ(&error.code().category(), &std::system_category());
        // A failure HRESULT has its top bit set and is therefore negative as an int.
        EXPECT_LT(error.code().value(), 0) << "an HRESULT";
        // What the log says of it: the step, the link and the error.
        std::wstring const link = folder() + L"\\missing\\Lumenix 8.2c.lnk";
        // rfind from position 0 returns 0 only for a text that starts with the pattern. The
        // pattern stops after 0x8007, the prefix of HRESULTs that wrap a Win32 error, and leaves
        // the error's own digits open.
        EXPECT_EQ(kiv::failure_text(error).rfind(L"writing the link \"" + link + L"\": error " +
                                                     std::to_wstring(error.code().value()) + L" (0x8007",
                                                 0),
                  0u)
            << error.what();
    }
}

TEST_F(shortcut, works_from_a_thread_in_the_multithreaded_apartment) {
    // SetUp's apartment has to be left first: COM refuses to change the model of a thread that is
    // already initialized.
    CoUninitialize();
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    auto path = create_shortcut(target_, folder(), L"Lumenix 8.2c");
    EXPECT_EQ(read_link(path).target, target_);
    // Goes back to the state SetUp left, so that the CoUninitialize in TearDown has its matching
    // initialization.
    CoUninitialize();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}
