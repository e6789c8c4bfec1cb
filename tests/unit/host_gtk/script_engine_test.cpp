// The script engine's options the program sets for its engine processes: only those the user has
// left unset, and never over a variable that is set.

#include "host/gtk/script_engine.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "row_name.h"

namespace {

namespace se = ormel::host::gtk::script_engine;
using ormel::test_support::row_name;
using ormel::test_support::PrintTo;

// Made-up names, so the apply test can change the real environment without switching an engine
// option on or off.
const se::option first{"ORMEL_TEST_ENGINE_A", "1"};
const se::option second{"ORMEL_TEST_ENGINE_B", "2"};

struct option_case {
    const char* name;
    std::map<std::string, std::string> environment;  // what the user has set
    std::vector<se::option> expected;
};

class script_engine_choice : public ::testing::TestWithParam<option_case> {};

// Runs choose on the same two options for each row, with the row's map as the environment. The
// expected list keeps the order of the options, as vectors compare element by element.
TEST_P(script_engine_choice, sets_only_what_the_user_left_unset) {
    const auto& c = GetParam();
    const std::vector options{first, second};
    const auto chosen = se::choose(
        [&](std::string_view name) -> std::optional<std::string> {
            auto it = c.environment.find(std::string(name));
            // Absent must stay distinct from empty: with B set to "" only the first option is
            // chosen, because an empty value still counts as the user's.
            if (it == c.environment.end()) return std::nullopt;
            return it->second;
        },
        options);
    EXPECT_EQ(chosen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, script_engine_choice,
    ::testing::Values(option_case{"nothing_set_sets_all", {}, {first, second}},
                      option_case{"user_value_kept", {{"ORMEL_TEST_ENGINE_A", "0"}}, {second}},
                      option_case{"empty_counts_as_set", {{"ORMEL_TEST_ENGINE_B", ""}}, {first}},
                      option_case{"all_set_sets_nothing", {{"ORMEL_TEST_ENGINE_A", "1"}, {"ORMEL_TEST_ENGINE_B", "9"}}, {}},
                      option_case{"other_engine_options_ignored", {{"JSC_logGC", "1"}}, {first, second}}),
    row_name);

// Goes through the real environment, where A starts with a value and B without one, so that only B
// may take the option's value, "2".
TEST(script_engine_apply, never_replaces_a_set_variable) {
    g_setenv("ORMEL_TEST_ENGINE_A", "user", TRUE);
    g_unsetenv("ORMEL_TEST_ENGINE_B");
    const std::vector options{first, second};
    se::apply(options);
    EXPECT_STREQ(g_getenv("ORMEL_TEST_ENGINE_A"), "user");
    EXPECT_STREQ(g_getenv("ORMEL_TEST_ENGINE_B"), "2");
}

}  // namespace
