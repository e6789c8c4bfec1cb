// The packaging icons made by scripts/make-icons: each file is of its real format and size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "row_name.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using ormel::test_support::row_name;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size or
// signature before they index into it.
bytes read(const std::string& name) {
    std::ifstream in(std::string(ORMEL_ICONS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t big_endian(const bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// Walks from the last byte to the first, so the last ends up most significant: 10 01 in hex with
// width 2 gives 0x0110, or 272. The width can be at most 4.
std::uint32_t little_endian(const bytes& b, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | b[at + static_cast<std::size_t>(i)];
    return value;
}

const bytes png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool is_png(const bytes& b, std::size_t at = 0) {
    return b.size() >= at + 24 &&
           std::equal(png_signature.begin(), png_signature.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Width and height from the IHDR chunk, which always comes first.
std::pair<std::uint32_t, std::uint32_t> png_size(const bytes& b, std::size_t at = 0) {
    return {big_endian(b, at + 16), big_endian(b, at + 20)};
}

// side is in real pixels, so the file named 128x128@2x has 256.
struct png_row {
    const char* name;
    const char* file;
    std::uint32_t side;
};

using ormel::test_support::PrintTo;

class PackagingPng : public testing::TestWithParam<png_row> {};

TEST_P(PackagingPng, IsASquarePngOfItsSize) {
    const bytes file = read(GetParam().file);
    ASSERT_TRUE(is_png(file)) << GetParam().file;
    EXPECT_EQ(png_size(file), std::pair(GetParam().side, GetParam().side));
    // Byte 24 holds the bit depth and byte 25 the colour type, where 6 means RGB with alpha.
    EXPECT_EQ(file[25], 6) << "RGBA colour type";
}

INSTANTIATE_TEST_SUITE_P(Icons, PackagingPng,
                         testing::Values(png_row{"small", "32x32.png", 32}, png_row{"large", "128x128.png", 128},
                                         png_row{"large_double", "128x128@2x.png", 256}),
                         row_name);

TEST(PackagingIcns, IsAnAppleIconImageOfPngRecords) {
    const bytes file = read("icon.icns");
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "icns");
    ASSERT_EQ(big_endian(file, 4), file.size());
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at),
                               file.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const std::uint32_t length = big_endian(file, at + 4);
        ASSERT_GE(length, 8u) << type;
        ASSERT_LE(at + length, file.size()) << type;
        EXPECT_TRUE(is_png(file, at + 8)) << type;
        types.push_back(type);
        at += length;
    }
    EXPECT_EQ(at, file.size());
    for (const char* needed : {"icp4", "icp5", "ic07", "ic08", "ic09", "ic10", "ic11", "ic12", "ic13", "ic14"}) {
        EXPECT_NE(std::ranges::find(types, needed), types.end()) << needed;
    }
}

TEST(PackagingIco, IsAWindowsIconWithTheUsualSizes) {
    const bytes file = read("icon.ico");
    ASSERT_GE(file.size(), 6u);
    EXPECT_EQ(little_endian(file, 0, 2), 0u);
    EXPECT_EQ(little_endian(file, 2, 2), 1u) << "icon, not cursor";
    const std::uint32_t count = little_endian(file, 4, 2);
    // The directory of 16-byte entries follows the 6-byte header, so four entries need 70 bytes.
    // This check keeps the entry reads below in range.
    ASSERT_GE(file.size(), 6 + 16 * count);
    std::vector<std::uint32_t> sides;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        // The side is stored in one byte, which cannot hold 256, so the format writes that size as
        // 0.
        const std::uint32_t side = file[entry] == 0 ? 256 : file[entry];
        const std::uint32_t length = little_endian(file, entry + 8, 4);
        const std::uint32_t offset = little_endian(file, entry + 12, 4);
        // The sum is done in 64 bits because two large 32-bit values could wrap round and appear
        // to fit.
        ASSERT_LE(std::uint64_t{offset} + length, file.size()) << side;
        sides.push_back(side);
    }
    for (std::uint32_t side : {16u, 32u, 48u, 256u}) {
        EXPECT_NE(std::ranges::find(sides, side), sides.end()) << side;
    }
}

}  // namespace
