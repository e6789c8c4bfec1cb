// Which texts name an event, and the text a page gets for one that does not.
#include <gtest/gtest.h>

#include <string_view>

#include "bridge/event_name.h"
#include "row_name.h"

namespace {

using ormel::bridge::checked_event_name;
using ormel::bridge::is_event_name;

// The text is a string_view so that a row can carry a NUL inside it: the nul row passes length 3
// explicitly, where a plain C string would end after "a".
struct name_row {
    const char* name;
    std::string_view text;
    bool accepted;
};

class event_name_test : public testing::TestWithParam<name_row> {};

TEST_P(event_name_test, is_accepted_or_refused) { EXPECT_EQ(is_event_name(GetParam().text), GetParam().accepted); }

// The line_separator literal is split in two because a hex escape takes in as many hex digits as
// follow, so "\xA8b" would be read as one oversized escape. The ill_formed_utf8 row ends on a lead
// byte with no continuation byte. An empty name is accepted, so callers cannot rely on a checked
// name having any characters.
INSTANTIATE_TEST_SUITE_P(
    rows, event_name_test,
    testing::Values(name_row{"empty", "", true}, name_row{"built_in", "shell://close-requested", true},
                    name_row{"all_punctuation_allowed", "a-b/c:d_e", true}, name_row{"digits", "0123456789", true},
                    name_row{"latin_letters_with_accents", "\xC3\xA9v\xC3\xA9nement", true},  // événement
                    name_row{"cjk_letters", "\xE4\xBA\x8B\xE4\xBB\xB6", true},                // 事件
                    name_row{"arabic_indic_digit", "\xD9\xA3", true},                         // ٣ (Nd)
                    name_row{"roman_numeral", "\xE2\x85\xAB", true},                          // Ⅻ (Nl)
                    name_row{"vulgar_fraction", "\xC2\xBD", true},                            // ½ (No)
                    name_row{"space", "a b", false}, name_row{"apostrophe", "it's", false},
                    name_row{"dot", "a.b", false}, name_row{"backslash", "a\\b", false},
                    name_row{"line_separator",
                             "a\xE2\x80\xA8"
                             "b",
                             false},
                    name_row{"emoji", "\xF0\x9F\x98\x80", false}, name_row{"combining_mark_alone", "\xCC\x81", false},
                    name_row{"nul", std::string_view("a\0b", 3), false}, name_row{"ill_formed_utf8", "a\xC3", false}),
    ormel::test_support::row_name);

TEST(event_name_refusal, wraps_the_rule_with_the_argument_and_command) {
    const auto refused = checked_event_name("a b", "listen");
    ASSERT_FALSE(refused.has_value());
    // The whole text is compared, so a change of wording or punctuation in the rule or in its
    // prefix fails here. The prefix names the command passed as second argument.
    EXPECT_EQ(refused.error().description,
              "invalid args `event` for command `listen`: Event name must include only alphanumeric characters, "
              "`-`, `/`, `:` and `_`.");
    // An accepted name comes back unchanged, even when it is empty.
    EXPECT_EQ(checked_event_name("", "emit").value(), "");
}

}  // namespace
