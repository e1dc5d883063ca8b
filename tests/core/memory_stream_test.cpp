// A stream over bytes in memory, read in place.
#include "payload/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

// Reads a stream laid over a caller's buffer past its end, moves it from all three seek origins,
// and builds one from a null pointer.
TEST(memory_stream, reads_seeks_and_reads_again) {
    std::string const bytes = "0123456789";
    memory_istream in(bytes.data(), bytes.size());
    EXPECT_EQ(in.size(), 10u);
    char buffer[16] = {};
    in.read(buffer, sizeof buffer);
    EXPECT_EQ(in.gcount(), 10);
    EXPECT_TRUE(in.eof());
    // The short read set failbit as well as eofbit; with failbit left set, the later reads would
    // extract nothing.
    in.clear();
    in.seekg(0);
    EXPECT_EQ(in.tellg(), 0);
    in.read(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    in.seekg(-2, std::ios_base::end);
    in.read(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    in.seekg(3, std::ios_base::beg);
    in.seekg(2, std::ios_base::cur);
    EXPECT_EQ(in.get(), '5');
    // Ten bytes end at position 10, so 11 is out of range and the seek fails.
    in.seekg(11);
    EXPECT_TRUE(in.fail());
}

TEST(memory_stream, no_data_is_an_empty_stream) {
    // The null pointer outweighs the length: 123 is ignored and the size is 0.
    memory_istream in(nullptr, 123);
    EXPECT_EQ(in.size(), 0u);
    char c;
    in.read(&c, 1);
    EXPECT_EQ(in.gcount(), 0);
    EXPECT_TRUE(in.eof());
}
