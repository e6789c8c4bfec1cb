/*
 * Runs argument lists through `read_command_line` and compares the `start_request` that comes
 * back, then checks the two texts the program can show. The table rows feed one parameterised
 * test, while the text tests call `version_text` and `usage_text` directly. The functions under
 * test hand back values, so nothing has to be launched or captured.
 */
#include "policy/command_line.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "row_name.h"

namespace {

using ormel::policy::read_command_line;
using ormel::policy::start_request;
using ormel::test_support::row_name;

struct command_line_case {
    const char* name;
    std::vector<std::string_view> arguments;  // after the program's name
    start_request expected;
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it a failing
// row would show up as the raw bytes of the struct.
void PrintTo(const command_line_case& c, std::ostream* os) { *os << c.name; }

class command_line : public ::testing::TestWithParam<command_line_case> {};

TEST_P(command_line, the_first_version_or_help_decides_and_the_rest_is_ignored) {
    EXPECT_EQ(read_command_line(GetParam().arguments), GetParam().expected);
}

// Words that match nothing are passed over, but `--` ends the search: {"foo", "--help"} gives
// print_usage, while {"--", "--version"} gives run. The last argument is gtest's name generator,
// whose results must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    rows, command_line,
    ::testing::Values(
        command_line_case{"none", {}, start_request::run},
        command_line_case{"version", {"--version"}, start_request::print_version},
        command_line_case{"help", {"--help"}, start_request::print_usage},
        command_line_case{"unknown_option_is_ignored", {"--verbose", "https://x.test/"}, start_request::run},
        command_line_case{"after_other_arguments", {"foo", "--help"}, start_request::print_usage},
        command_line_case{"first_of_the_two_wins", {"--help", "--version"}, start_request::print_usage},
        // Only the exact words: a prefix, a value or another case is just another argument.
        command_line_case{"prefix_is_not_version", {"--vers"}, start_request::run},
        command_line_case{"with_a_value_is_not_help", {"--help=all"}, start_request::run},
        command_line_case{"short_forms_are_ignored", {"-h", "-v", "-V"}, start_request::run},
        command_line_case{"upper_case_is_ignored", {"--VERSION"}, start_request::run},
        command_line_case{"after_double_dash_is_no_option", {"--", "--version"}, start_request::run}),
    row_name);

TEST(command_line_texts, version_is_name_space_version_and_one_newline) {
    EXPECT_EQ(ormel::policy::version_text("Ormel", "0.1.1"), "Ormel 0.1.1\n");
}

TEST(command_line_texts, usage_is_one_paragraph_that_names_the_variable) {
    const std::string_view usage = ormel::policy::usage_text();
    EXPECT_TRUE(usage.starts_with("Usage: ormel-desktop"));
    EXPECT_NE(usage.find("ORMEL_APP_URL"), std::string_view::npos);
    EXPECT_TRUE(usage.ends_with("\n"));
    // A text ending in two newlines would still pass the check above, so this search also rules
    // out an empty line at the end.
    EXPECT_EQ(usage.find("\n\n"), std::string_view::npos) << "one paragraph, no blank line";
}

}  // namespace
