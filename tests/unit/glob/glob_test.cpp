/*
 * Checks the glob matcher against two tables of pattern, label and expected result. The label
 * table runs twice, once against the expected column and once against the C library's fnmatch, so
 * a wrong expectation and a wrong matcher can be told apart. The Unicode table runs only against
 * its expected column, because fnmatch in the C locale works on single bytes.
 */
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "row_name.h"
#include "url/glob.h"

namespace {

using ormel::test_support::row_name;

// Both tables share this row type; its string_view members let them be constexpr.
struct glob_case {
    std::string_view name;
    std::string_view pattern;
    std::string_view label;
    bool expected;
};

using ormel::test_support::PrintTo;

// Labels as the capability tables use them, and the rules that matter for them.
constexpr glob_case label_cases[] = {
    {"exact", "main", "main", true},
    {"exact_other_label", "main", "settings", false},
    {"star_suffix", "ma*", "main", true},
    {"star_matches_empty_rest", "ma*", "ma", true},
    {"star_suffix_other_prefix", "ma*", "amain", false},
    {"question_mark", "m?in", "main", true},
    {"question_mark_needs_one_char", "m?in", "min", false},
    {"question_mark_only_one_char", "m?in", "maain", false},
    {"bracket_first", "[lm]ain", "main", true},
    {"bracket_second", "[lm]ain", "lain", true},
    {"bracket_miss", "[lm]ain", "rain", false},
    {"bracket_negated", "[!lm]ain", "rain", true},
    {"bracket_negated_miss", "[!lm]ain", "main", false},
    {"bracket_caret_negates", "[^lm]ain", "main", false},
    {"bracket_range", "win[0-9]", "win7", true},
    {"bracket_range_miss", "win[0-9]", "winx", false},
    {"bracket_class", "win[[:digit:]]", "win7", true},
    {"bracket_close_first_is_literal", "[]a]", "]", true},
    {"bracket_dash_last_is_literal", "[a-]", "-", true},
    {"unclosed_bracket_is_literal", "[main", "[main", true},
    {"star_alone", "*", "main", true},
    {"star_alone_empty_label", "*", "", true},
    {"empty_pattern_empty_label", "", "", true},
    {"empty_pattern_other_label", "", "main", false},
    {"empty_label", "main", "", false},
    {"case_sensitive_upper_pattern", "MAIN", "main", false},
    {"case_sensitive_upper_label", "main", "Main", false},
    {"case_sensitive_star", "M*", "main", false},
    {"whole_label_no_prefix_match", "mai", "main", false},
    {"whole_label_no_suffix_match", "ain", "main", false},
    {"whole_label_no_substring", "ai", "main", false},
    {"star_crosses_slash", "a*b", "a/x/b", true},
    {"star_backtracks", "*ab*ab", "xabyabab", true},
    {"stars_in_a_row", "m**n", "main", true},
    {"escaped_star_is_literal", "m\\*", "m*", true},
    {"escaped_star_not_wildcard", "m\\*", "main", false},
    {"escaped_question_mark", "m\\?", "ma", false},
    {"leading_dot_not_special", "*", ".hidden", true},
};

class glob_labels : public testing::TestWithParam<glob_case> {};

// A match must cover the label from end to end. The star_backtracks row shows why the first fit is
// not enough: for "*ab*ab" on "xabyabab" the second star must take "yab", since stopping at "y"
// would leave a final "ab" unmatched.
TEST_P(glob_labels, matches_whole_label) {
    const auto& c = GetParam();
    EXPECT_EQ(ormel::url::glob::matches(c.pattern, c.label), c.expected)
        << "pattern '" << c.pattern << "' label '" << c.label << "'";
}

// The same rows through the C library's fnmatch (no flags, C locale): our matcher claims the same
// rules, so any row where the two disagree is a fault in ours.
TEST_P(glob_labels, agrees_with_fnmatch) {
    const auto& c = GetParam();
    // The copies supply the terminating NUL that fnmatch needs and a string_view does not promise.
    const std::string pattern(c.pattern);
    const std::string label(c.label);
    // Zero means a match. With no flags, a star crosses slashes, a leading dot is ordinary and a
    // backslash escapes, which the rows star_crosses_slash, leading_dot_not_special and
    // escaped_star_is_literal rely on. POSIX leaves a leading caret in brackets unspecified, so
    // bracket_caret_negates also depends on the C library treating it like "!".
    const bool libc = fnmatch(pattern.c_str(), label.c_str(), 0) == 0;
    EXPECT_EQ(ormel::url::glob::matches(c.pattern, c.label), libc)
        << "pattern '" << c.pattern << "' label '" << c.label << "'";
}

INSTANTIATE_TEST_SUITE_P(table, glob_labels, testing::ValuesIn(label_cases), row_name);

// The bytes C3 AA are the single code point U+00EA, so one question mark takes both, and it lies
// in the range U+00E0 to U+00FF. A byte that is not valid UTF-8, such as FF, counts as one
// character equal only to itself.
constexpr glob_case unicode_cases[] = {
    {"question_mark_is_one_code_point", "f?te", "f\xC3\xAAte", true},
    {"bracket_holds_code_point", "[\xC3\xAA]", "\xC3\xAA", true},
    {"range_by_code_point", "[\xC3\xA0-\xC3\xBF]", "\xC3\xAA", true},
    {"stray_byte_matches_itself", "a\xFF", "a\xFF", true},
    {"stray_byte_differs_from_other", "a\xFF", "a\xFE", false},
    {"stray_byte_counts_as_one_for_question_mark", "a?", "a\xFF", true},
};

// A separate suite keeps these rows out of agrees_with_fnmatch, where a question mark would take
// only one byte of a two-byte character.
class glob_unicode : public testing::TestWithParam<glob_case> {};

TEST_P(glob_unicode, matches_code_points_not_bytes) {
    const auto& c = GetParam();
    EXPECT_EQ(ormel::url::glob::matches(c.pattern, c.label), c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, glob_unicode, testing::ValuesIn(unicode_cases), row_name);

}  // namespace
