/*
 * Checks how the arguments after the program's name are turned into a start request and what text
 * the program prints for each outcome. The table feeds argument lists to read_command_line and
 * compares both the request and the arguments it keeps, whose meaning depends on the request. The
 * remaining tests compare the refusal, version and usage texts, including the usage text passed
 * through a translation.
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

using ormel::policy::toolkit_service_option;

struct command_line_case {
    const char* name;
    std::vector<std::string_view> arguments;  // after the program's name
    start_request expected;
    std::vector<std::string_view> kept;  // for the toolkit, or the one refused
};

using ormel::test_support::PrintTo;

class command_lines : public ::testing::TestWithParam<command_line_case> {};

TEST_P(command_lines, print_run_with_the_toolkits_option_or_refuse_the_first_unknown) {
    const auto read = read_command_line(GetParam().arguments);
    EXPECT_EQ(read.request, GetParam().expected);
    // For a run these are the arguments handed on to the toolkit, and for a refusal the single one
    // refused. For printing the list is empty, even when the toolkit's service option was given as
    // well.
    EXPECT_EQ(read.arguments, GetParam().kept);
}

// An unknown argument outranks printing, so "--version --bogus" is refused and names "--bogus".
// With both known options present, the earlier one decides. A double dash is dropped by itself,
// but what follows it counts as a plain argument, so "-- --version" is refused instead of printing
// the version.
INSTANTIATE_TEST_SUITE_P(
    rows, command_lines,
    ::testing::Values(
        command_line_case{"none", {}, start_request::run, {}},
        command_line_case{"version", {"--version"}, start_request::print_version, {}},
        command_line_case{"help", {"--help"}, start_request::print_usage, {}},
        command_line_case{"first_of_the_two_wins", {"--help", "--version"}, start_request::print_usage, {}},
        command_line_case{"service_option_goes_to_the_toolkit",
                          {toolkit_service_option},
                          start_request::run,
                          {toolkit_service_option}},
        command_line_case{
            "help_beside_the_service_option", {"--gapplication-service", "--help"}, start_request::print_usage, {}},
        command_line_case{"lone_double_dash_runs", {"--"}, start_request::run, {}},
        command_line_case{"unknown_option", {"--bogus"}, start_request::refuse, {"--bogus"}},
        command_line_case{"first_unknown_is_named", {"-x", "--bogus"}, start_request::refuse, {"-x"}},
        command_line_case{"unknown_after_version", {"--version", "--bogus"}, start_request::refuse, {"--bogus"}},
        command_line_case{"short_forms", {"-v"}, start_request::refuse, {"-v"}},
        command_line_case{"short_help", {"-h"}, start_request::refuse, {"-h"}},
        command_line_case{"address_argument", {"https://x.test/"}, start_request::refuse, {"https://x.test/"}},
        command_line_case{"lone_dash", {"-"}, start_request::refuse, {"-"}},
        // Only the exact words: a prefix, a value or another case is another option.
        command_line_case{"prefix_of_version", {"--vers"}, start_request::refuse, {"--vers"}},
        command_line_case{"help_with_a_value", {"--help=all"}, start_request::refuse, {"--help=all"}},
        command_line_case{"upper_case", {"--VERSION"}, start_request::refuse, {"--VERSION"}},
        command_line_case{
            "other_toolkit_option", {"--gapplication-app-id=x"}, start_request::refuse, {"--gapplication-app-id=x"}},
        command_line_case{
            "after_double_dash_an_option_is_an_argument", {"--", "--version"}, start_request::refuse, {"--version"}}),
    row_name);

TEST(command_line_texts, a_refusal_names_the_argument_then_the_usage_line) {
    // The wording depends on the argument: "--bogus" is called an unknown option, while "extra",
    // without a leading dash, is called an unexpected argument. Both end with the same usage line.
    EXPECT_EQ(ormel::policy::refusal_text("--bogus"),
              "ormel-desktop: unknown option --bogus\nUsage: ormel-desktop [--version | --help]\n");
    EXPECT_EQ(ormel::policy::refusal_text("extra"),
              "ormel-desktop: unexpected argument extra\nUsage: ormel-desktop [--version | --help]\n");
}

TEST(command_line_texts, version_is_name_space_version_and_one_newline) {
    EXPECT_EQ(ormel::policy::version_text("Ormel", "0.1.1"), "Ormel 0.1.1\n");
}

TEST(command_line_texts, usage_is_one_paragraph_that_names_the_variable) {
    const std::string usage = ormel::policy::usage_text();
    EXPECT_TRUE(usage.starts_with("Usage: ormel-desktop"));
    EXPECT_NE(usage.find("ORMEL_APP_URL"), std::string_view::npos);
    EXPECT_TRUE(usage.ends_with("\n"));
    // Together with the check for a final newline, this also rules out a doubled newline at the
    // end.
    EXPECT_EQ(usage.find("\n\n"), std::string_view::npos) << "one paragraph, no blank line";
}

TEST(command_line_texts, usage_goes_through_the_translation) {
    // Wraps whatever it is given in angle brackets, which makes the borders of each translated
    // piece visible in the result.
    const auto shout = [](std::string_view source) { return "<" + std::string(source) + ">"; };
    const std::string usage = ormel::policy::usage_text(shout);
    // The usage line and the description are translated as separate pieces, and the newline
    // between them stands outside the brackets, so a translation does not have to supply it. The
    // check below shows the same for the final newline.
    EXPECT_TRUE(usage.starts_with("<Usage: ormel-desktop [--version | --help]>\n<Opens ")) << usage;
    EXPECT_TRUE(usage.ends_with(">\n")) << usage;
}

}  // namespace
