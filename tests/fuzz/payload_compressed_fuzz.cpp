// Fuzz target of the payload reader from its compressed form, as the program
// reads its resource: any bytes are verified, checked as the maker's tool
// checks them and extracted without an escaping exception or a crash; the
// callback hears "started" first and exactly one of "finished" and "failed"
// last. The check finds damage to the compressed data exactly where the
// verification fails; an archive that passes it verifies; and an extraction
// that succeeds without skipping an entry implies an archive that passes it.
#include "bzip2/compress_error.h"
#include "payload/memory_stream.h"
#include "payload/payload.h"
#include "payload/payload_check.h"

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
    memory_istream checked_stream(data, size);
    payload_check const checked = check_payload(checked_stream);
    check(verifies == (checked.error != compress_errc::bzip2_error));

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
    bool const skipped = std::any_of(events.begin(), events.end(), [](auto e) { return e.what == 'k'; });
    if (extracted && !skipped) check(!checked.error);
    return 0;
}
