// The verification of the payload on a thread of its own: its result, kept
// for every later question, and its end when the wizard ends first.
#include "payload/payload_verification.h"
#include "support/payload_maker.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::string const sound = bzip2_compress(noise(3000000, 5), 1);

std::string damaged() {
    std::string bytes = sound;
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
    return bytes;
}

}  // namespace

TEST(early_verification, tells_a_sound_payload_from_a_damaged_one_and_keeps_the_answer) {
    std::string const bad = damaged();
    std::string const cut = sound.substr(0, sound.size() - 1);
    struct case_ {
        std::string_view payload;
        bool sound;
    } const cases[]{{sound, true}, {bad, false}, {cut, false}, {{}, false}};
    for (auto const& c : cases) {
        payload_verification verification(c.payload);
        int waits = 0;
        EXPECT_EQ(verification.result([&] { ++waits; }), c.sound) << c.payload.size();
        EXPECT_TRUE(verification.done());
        // Asked again, as a second installation run does: the same answer
        // at once, without waiting.
        waits = 0;
        EXPECT_EQ(verification.result([&] { ++waits; }), c.sound);
        EXPECT_EQ(waits, 0);
    }
}

TEST(early_verification, the_caller_is_called_back_while_it_waits) {
    // Thirty blocks of 100 kB take far longer than one wait of 15 ms.
    payload_verification verification(sound);
    int waits = 0;
    EXPECT_TRUE(verification.result([&] { ++waits; }));
    EXPECT_GT(waits, 0);
}

TEST(early_verification, a_cancelled_verification_ends_without_an_answer_of_sound) {
    payload_verification verification(sound);
    verification.cancel();
    EXPECT_FALSE(verification.result([] {}));
    // Destroyed while it runs, as when the wizard ends: the destructor
    // cancels it and waits for its thread (a hang fails by the time limit).
    auto running = std::make_unique<payload_verification>(sound);
    running.reset();
}
