// The comparison of a call's invoke key with the key of the launch.

#include <gtest/gtest.h>

#include <string>

#include "bridge/invoke_key_check.h"
#include "row_name.h"

namespace ormel::bridge {
namespace {

using ormel::test_support::row_name;

constexpr std::string_view key = "k3y.k3y-k3y:k3y+k3y=";

struct key_row {
    const char* name;
    std::string received;
    bool matches;
};

using ormel::test_support::PrintTo;

class InvokeKeyCheck : public testing::TestWithParam<key_row> {};

TEST_P(InvokeKeyCheck, MatchesOnlyTheSameBytes) {
    EXPECT_EQ(invoke_key_matches(GetParam().received, key), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InvokeKeyCheck,
    testing::Values(key_row{"same", std::string(key), true},
                    key_row{"first_byte_differs", "K3y.k3y-k3y:k3y+k3y=", false},
                    key_row{"last_byte_differs", "k3y.k3y-k3y:k3y+k3y-", false},
                    key_row{"prefix", std::string(key.substr(0, 19)), false},
                    key_row{"longer", std::string(key) + "x", false},
                    key_row{"padded_with_nul", std::string(key.substr(0, 19)) + std::string(1, '\0'), false},
                    key_row{"empty", "", false}, key_row{"twice", std::string(key) + std::string(key), false}),
    row_name);

TEST(InvokeKeyCheck, AShorterReceivedKeyEndingInNulIsNoMatch) {
    // A short text is read as if padded with NUL; the length difference must still refuse it.
    EXPECT_FALSE(invoke_key_matches("ab", std::string_view("ab\0", 3)));
}

TEST(InvokeKeyMismatchLine, SaysWhatHappenedWithoutEitherKey) {
    EXPECT_EQ(key_mismatch_line(), "the invoke key of a call did not match");
}

}  // namespace
}  // namespace ormel::bridge
