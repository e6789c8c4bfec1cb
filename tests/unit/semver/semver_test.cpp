/*
 * Checks the parser for semantic versions from three sides. Good texts must split into their parts
 * and print back unchanged, and bad ones must give the exact reason for the refusal. The lighter
 * check(), which reports only whether a text is acceptable, must agree with parse() on the good
 * texts and is also exercised in constant expressions.
 */
#include "manifest/semver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_name.h"

namespace {

namespace semver = ormel::manifest::semver;
using ormel::test_support::row_name;

// expected lists the three numbers, then the pre-release identifiers, then the build identifiers,
// with empty braces for a part that is absent.
struct valid_case {
    const char* name;
    const char* text;
    semver::version expected;
};

class semver_valid : public ::testing::TestWithParam<valid_case> {};

TEST_P(semver_valid, parses_into_its_parts_and_prints_back) {
    const auto& c = GetParam();
    auto v = semver::parse(c.text);
    ASSERT_TRUE(v.has_value()) << semver::describe(v.error());
    EXPECT_EQ(*v, c.expected);
    // Printing back the very same text means nothing may be lost in parsing. The build identifier
    // 001, for instance, has to be kept as text, since as a number it would print as 1.
    EXPECT_EQ(v->to_string(), c.text);
    EXPECT_TRUE(semver::check(c.text).has_value());
}

// 18446744073709551615 is the largest value of 64 bits and must still fit. A leading zero is
// allowed in 0a, which is not purely numeric, and in build identifiers. In 1.2.3+a-b the hyphen
// comes after the plus, so it belongs to the build and starts no pre-release.
INSTANTIATE_TEST_SUITE_P(
    cases, semver_valid,
    ::testing::Values(valid_case{"plain", "0.1.1", {0, 1, 1, {}, {}}}, valid_case{"zeros", "0.0.0", {0, 0, 0, {}, {}}},
                      valid_case{"multi_digit", "10.20.300", {10, 20, 300, {}, {}}},
                      valid_case{"largest_number", "18446744073709551615.0.0", {UINT64_MAX, 0, 0, {}, {}}},
                      valid_case{"pre_release", "1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
                      valid_case{"pre_release_with_hyphens", "1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
                      valid_case{"pre_release_zero", "1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
                      valid_case{"alphanumeric_with_leading_zero", "1.0.0-0a", {1, 0, 0, {"0a"}, {}}},
                      valid_case{"build", "1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
                      valid_case{"build_with_leading_zeros", "1.0.0+001.exp-sha", {1, 0, 0, {}, {"001", "exp-sha"}}},
                      valid_case{"both", "1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
                      valid_case{"hyphen_in_build_only", "1.2.3+a-b", {1, 2, 3, {}, {"a-b"}}}),
    row_name);

struct invalid_case {
    const char* name;
    const char* text;
    semver::parse_error expected;
};

class semver_invalid : public ::testing::TestWithParam<invalid_case> {};

// The reason is compared too, so a text refused on the wrong grounds fails.
TEST_P(semver_invalid, is_refused_with_its_reason) {
    const auto& c = GetParam();
    auto v = semver::parse(c.text);
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error(), c.expected) << semver::describe(v.error());
}

using e = semver::parse_error;

// Several rows sit right beside a valid one: 18446744073709551616 is one more than fits, and
// 1.2.3-01 is a numeric identifier with a leading zero where 0a passes. In 1.2.3+a+b the first
// plus starts the build and the second is a character not allowed inside it. +1.2.3 has nothing
// before its plus, so it is the core that is at fault.
INSTANTIATE_TEST_SUITE_P(
    cases, semver_invalid,
    ::testing::Values(invalid_case{"empty", "", e::empty}, invalid_case{"two_parts", "1.2", e::bad_core},
                      invalid_case{"four_parts", "1.2.3.4", e::bad_core},
                      invalid_case{"empty_part", "1..3", e::bad_core},
                      invalid_case{"trailing_dot", "1.2.", e::bad_core}, invalid_case{"letters", "1.2.x", e::bad_core},
                      invalid_case{"prefix_v", "v1.2.3", e::bad_core}, invalid_case{"sign", "+1.2.3", e::bad_core},
                      invalid_case{"space", "1.2.3 ", e::bad_core},
                      invalid_case{"leading_zero_major", "01.2.3", e::leading_zero},
                      invalid_case{"leading_zero_patch", "1.2.03", e::leading_zero},
                      invalid_case{"too_large", "18446744073709551616.0.0", e::number_too_large},
                      invalid_case{"empty_pre_release", "1.2.3-", e::empty_identifier},
                      invalid_case{"empty_pre_release_part", "1.2.3-a..b", e::empty_identifier},
                      invalid_case{"empty_build", "1.2.3+", e::empty_identifier},
                      invalid_case{"numeric_pre_release_leading_zero", "1.2.3-01", e::leading_zero},
                      invalid_case{"bad_character_pre_release", "1.2.3-a_b", e::bad_character},
                      invalid_case{"bad_character_build", "1.2.3+a/b", e::bad_character},
                      invalid_case{"second_plus", "1.2.3+a+b", e::bad_character}),
    row_name);

// The same checks at build time, which is where the compiled-in version is refused, and at run
// time, so that a check that only ever runs in the compiler still shows up as a test result.
TEST(semver, the_compiled_in_version_is_checked_at_build_time) {
    // These need check() to be usable in constant expressions. If one does not hold, the test
    // program does not compile.
    static_assert(semver::check("0.1.1").has_value());
    static_assert(!semver::check("0.1").has_value());
    static_assert(semver::check("01.1.1").error() == semver::parse_error::leading_zero);

    // A plain variable that is given new values is no constant expression, so the calls below are
    // ordinary ones, unlike those in the assertions above.
    std::string_view version = "0.1.1";
    EXPECT_TRUE(semver::check(version).has_value());
    version = "0.1";
    EXPECT_FALSE(semver::check(version).has_value());
    version = "01.1.1";
    const auto refused = semver::check(version);
    // Stops here on an accepted text, because error() may only be asked of a refused one.
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), semver::parse_error::leading_zero);
}

}  // namespace
