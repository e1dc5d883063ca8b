// Fuzz target of the payload reader from its compressed form, as the program
// reads its resource: any bytes are verified and extracted without an
// escaping exception or a crash, the callback hears "started" first and
// exactly one of "finished" and "failed" last, and an extraction that
// succeeds implies a stream that verifies.
#include "install/memory_stream.h"
#include "install/payload.h"

#include "payload_sandbox.h"

#include <algorithm>
#include <cstdint>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::payload_sandbox sandbox({data[0]});
    ++data;
    --size;

    memory_istream verified(data, size);
    bool const verifies = verify_payload(verified);

    memory_istream payload(data, size);
    payload_entry const* first_entry = nullptr;
    payload_callback callback = [&](notification n) {
        if (auto const* begin = std::get_if<notification::file_begin>(&n); begin && !first_entry)
            first_entry = begin->entry;  // entries begin in order, the first at index 0
        return sandbox.notify(n, first_entry);
    };
    bool const extracted = extract_payload(payload, sandbox.install_path(), sandbox.sample_path(),
                                           sandbox.temporary_path(), callback);

    auto const& events = sandbox.events();
    check(events.size() >= 2 && events.front().what == 's');
    check(events.back().what == (extracted ? 'f' : 'x'));
    check(std::count_if(events.begin(), events.end(), [](auto e) { return e.what == 'f' || e.what == 'x'; }) == 1);
    if (extracted) check(verifies);
    return 0;
}
