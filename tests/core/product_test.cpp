// The product constants, the identity table and the texts derived from them.
#include "product/product.h"
#include "text/product_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// Pins the product constants and the names built from them, then checks the payload manifest
// against one of these limits. The version exists both as a label and as a packed number, and the
// product code is also the key of the identity table, so these values have to change together.
TEST(product, constants_describe_lumenix_8_2c) {
    EXPECT_EQ(product_name, L"Lumenix");
    EXPECT_EQ(product_version_label, L"8.2c");
    // Four fields of 16 bits: 8, 2, 3 for the letter c, and 0.
    EXPECT_EQ(product_version_number, 0x0008'0002'0003'0000ull);
    EXPECT_EQ(product_code, 776);
}

TEST(product, derived_texts) {
    EXPECT_EQ(product_full_name(), L"Lumenix 8.2c");
    EXPECT_EQ(product_display_name(), L"Lumenix 8");
}

TEST(product, pack_version_puts_major_in_the_top_16_bits) {
    EXPECT_EQ(pack_version(1, 2, 3, 4), 0x0001'0002'0003'0004ull);
    // Full outer fields must not spill into the zeros between them.
    EXPECT_EQ(pack_version(0xFFFF, 0, 0, 0xFFFF), 0xFFFF'0000'0000'FFFFull);
}

TEST(product_identity, the_installers_own_code_gives_its_name) {
    auto name = kiv::product_identity_name(0x308);
    EXPECT_EQ(name, L"Lumenix 8");
    EXPECT_EQ(name.size(), 9u);
}

TEST(product_identity, codes_outside_the_table_are_programming_errors) {
    // Includes both direct neighbours of the valid 0x308, which is 776.
    for (int code : {0, 1, 0x307, 0x309, 0x408, -1}) {
        try {
            kiv::product_identity_name(code);
            ADD_FAILURE() << "no exception for code " << code;
        } catch (std::logic_error const& error) {
            EXPECT_STREQ(error.what(), "Debug Assertion Failed!");
        }
    }
}

// Every file of the payload that goes into the installation folder fits
// the room that the folder check keeps for it.
TEST(product, the_room_kept_in_the_installation_folder_fits_every_file_placed_there) {
    std::ifstream manifest(std::filesystem::path(LUMENIX_TEST_FIXTURES) / "../../resources/payload/manifest.txt");
    ASSERT_TRUE(manifest);
    std::string line;
    std::size_t placed = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string source, destination;
        if (line.empty() || line[0] == '#' || !std::getline(fields, source, '\t') ||
            !std::getline(fields, destination, '\t'))
            continue;
        std::string const prefix = "<InstallPath>";
        if (destination.rfind(prefix, 0) != 0) continue;
        std::string inside = destination.substr(prefix.size());
        // "\Lang" becomes "Lang\", while a file placed directly in the folder gets no prefix.
        if (!inside.empty()) inside = inside.substr(1) + "\\";
        inside += source.substr(source.find_last_of('/') + 1);
        ++placed;
        // For Lang\Lumenix.de.dll this is 1 for the separator, 19 and 10 for the suffix: 30.
        EXPECT_LE(1 + inside.size() + std::string(".#####.new").size(), longest_path_in_installation) << inside;
    }
    // Without a single match the loop would have checked nothing.
    EXPECT_GT(placed, 0u);
}
