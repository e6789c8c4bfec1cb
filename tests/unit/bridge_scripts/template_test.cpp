// Template values and placeholder filling of the page scripts.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bridge/json_text.h"
#include "bridge/template.h"
#include "row_name.h"
#include "support/placeholders.h"

namespace {

using ormel::bridge::template_value;
using ormel::support::fill_placeholder;

// One conversion to check: `value` goes through template_value, and `expected` is the whole
// JavaScript expression that must come back.
struct template_row {
    const char* name;
    nlohmann::json value;
    std::string expected;
};

class template_value_test : public testing::TestWithParam<template_row> {};

// Escaping happens twice: the value is first written as JSON, then that text is escaped again to
// sit in a single-quoted JavaScript string. Thus `say "hi"` becomes `"say \"hi\""` as JSON, and
// each backslash is then doubled.
TEST_P(template_value_test, parses_the_compact_json_text_of_the_value) {
    const auto result = template_value(GetParam().value);
    ASSERT_TRUE(result.has_value()) << result.error().description;
    EXPECT_EQ(*result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    rows, template_value_test,
    testing::Values(template_row{"os_name", "macos", R"(JSON.parse('"macos"'))"},
                    template_row{
                        "pattern_object", {{"pattern", "brownfield"}}, R"(JSON.parse('{"pattern":"brownfield"}'))"},
                    template_row{"empty_string", "", R"(JSON.parse('""'))"},
                    // JSON writes a\b as "a\\b"; each of those backslashes gets one more.
                    template_row{"backslash", "a\\b", R"(JSON.parse('"a\\\\b"'))"},
                    template_row{"apostrophe", "it's", R"(JSON.parse('"it\'s"'))"},
                    template_row{"quote", "say \"hi\"", R"(JSON.parse('"say \\"hi\\""'))"},
                    template_row{"line_separators", "a\u2028b\u2029c", R"(JSON.parse('"a\u2028b\u2029c"'))"},
                    template_row{"line_feed_in_a_string", "a\nb", R"(JSON.parse('"a\\nb"'))"}),
    ormel::test_support::row_name);

// The byte C3 opens a two-byte UTF-8 sequence that nothing completes. The failure must come back
// as an error value with a description, not as an exception, also when the bad string sits inside
// an object.
TEST(template_value, invalid_utf8_is_an_error_value) {
    const auto result = template_value(nlohmann::json(std::string("caf\xC3", 4)));
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().description.empty());
    EXPECT_FALSE(ormel::bridge::strict_json_text(nlohmann::json{{"label", std::string("\xFF")}}).has_value());
}

TEST(fill_placeholder, replaces_every_occurrence_and_nothing_else) {
    EXPECT_EQ(fill_placeholder("a __X__ b __X__c__X__", "__X__", "1"), "a 1 b 1c1");
    // Near misses stay as they are: a placeholder split by a space, and one with another name.
    EXPECT_EQ(fill_placeholder("__X_ _X__ __Y__", "__X__", "1"), "__X_ _X__ __Y__");
    // An empty placeholder would match at every position, so the text comes back unchanged.
    EXPECT_EQ(fill_placeholder("__X__", "", "1"), "__X__");
}

// Each of the two placeholders turns into two more, and the four in the result are left alone.
TEST(fill_placeholder, does_not_rescan_what_it_put_in) {
    // A value that holds its own placeholder would loop forever, or grow, if scanned again.
    EXPECT_EQ(fill_placeholder("[__X__][__X__]", "__X__", "__X____X__"), "[__X____X__][__X____X__]");
}

}  // namespace
