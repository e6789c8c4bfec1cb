/*
 * Checks the Z85 encoder and the invoke key made with it. Z85 turns each four bytes into five
 * characters, so sixteen random bytes become a key of twenty. Most key tests pass in their own
 * byte source, which makes the result predictable or forces a failure.
 */
#include "bridge/invoke_key.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace ormel::bridge;

TEST(z85, encodes_the_reference_vector) {
    // The ZeroMQ reference vector, four times over: 86 4F D2 6F B5 59 F7 5B is "HelloWorld".
    const std::array<std::uint8_t, 16> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                                0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(bytes), "HelloWorldHelloWorld");
}

TEST(z85, encodes_the_ends_of_the_range) {
    std::array<std::uint8_t, 16> zeros{};
    EXPECT_EQ(z85_encode(zeros), "00000000000000000000");
    std::array<std::uint8_t, 16> ones{};
    ones.fill(0xFF);
    // Each word is 2^32 - 1, whose five base-85 digits read "%nSc0".
    EXPECT_EQ(z85_encode(ones), "%nSc0%nSc0%nSc0%nSc0");
}

TEST(invoke_key, is_twenty_characters_of_the_alphabet_and_new_each_time) {
    auto first = make_invoke_key();
    auto second = make_invoke_key();
    ASSERT_TRUE(first.has_value()) << first.error().description;
    ASSERT_TRUE(second.has_value()) << second.error().description;
    EXPECT_EQ(first->size(), invoke_key_length);
    // A search for the first character outside the alphabet that finds nothing means that all of
    // them belong to it.
    EXPECT_EQ(first->find_first_not_of(z85_alphabet), std::string::npos);
    EXPECT_NE(*first, *second);
}

// Records the size of each request and fills it with counted bytes, so both the requests and the
// finished key can be checked.
TEST(invoke_key, asks_the_source_for_sixteen_bytes_in_requests_of_at_most_256) {
    std::vector<std::size_t> requests;
    auto key = make_invoke_key([&](std::span<std::uint8_t> chunk) -> std::expected<void, ormel::support::error> {
        requests.push_back(chunk.size());
        // Counting restarts at 0 for each request, so the expected bytes 0 to 15 also require that
        // all sixteen come in one piece.
        std::iota(chunk.begin(), chunk.end(), std::uint8_t{0});
        return {};
    });
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(std::accumulate(requests.begin(), requests.end(), std::size_t{0}), invoke_key_bytes);
    for (auto n : requests) EXPECT_LE(n, 256u);
    const std::array<std::uint8_t, 16> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(*key, z85_encode(expected));
}

TEST(invoke_key, a_failing_source_is_the_error) {
    auto key = make_invoke_key([](std::span<std::uint8_t>) -> std::expected<void, ormel::support::error> {
        return std::unexpected(ormel::support::error{"getentropy: Function not implemented"});
    });
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().description, "getentropy: Function not implemented");
}

}  // namespace
