// The DirectX engine that LumenixSetup.exe's own payload carries: extracted
// into the session's working folder, it is loaded from there and run with
// the installation's flags and callback. A program of its own: under the
// emulated Wine here, this extraction from the setup program (loaded as a
// data file) stops now and then when other tests ran before it in the same
// process.
#include "install/directx_step.h"
#include "payload/payload.h"
#include "support/directx_fixture.h"
#include "support/setup_module.h"

#include <string>
#include <vector>

TEST_F(directx_update, the_engine_of_the_setup_programs_payload_runs_from_the_working_folder) {
    HMODULE const setup_program = setup_module();
    ASSERT_NE(setup_program, nullptr);
    memory_istream payload = open_payload_resource(setup_program);
    std::vector<std::wstring> extracted;
    bool const ok = extract_payload(payload, folder_ / L"install", L"", work(), [&](notification const& n) {
        if (auto const* begin = std::get_if<notification::file_begin>(&n)) {
            if (begin->entry->kind != runtime_setup) return notification::result::skip;
            extracted.push_back(begin->entry->destination);
        }
        return notification::result::proceed;
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(extracted.size(), 6u);
    EXPECT_EQ(extracted.front(), work() + L"\\DSETUP.dll");
    run_directx_step(page_, get_session());
    EXPECT_EQ(page_.log, shown_step(text_log_ok));
    EXPECT_EQ(calls(), "GetVersion\nSetCallback 1\n" + setup_call("10018 1,1,1"));
}
