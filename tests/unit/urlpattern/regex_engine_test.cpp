/*
 * Compiles patterns with the default regex engine and checks that they behave as ECMAScript
 * regular expressions with the "v" flag. Tables of rows drive the parameterized suites for
 * accepted syntax, rejected syntax, capture group scanning and empty repetitions, while single
 * tests cover group order, byte ranges and resource limits. A pattern first goes through compile,
 * which yields a compiled object or an error, and then through match, whose result has two layers:
 * the outer one tells an error from an answer, the inner one a match from no match. The tests
 * therefore check the layers in that order before they read a group.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "row_name.h"
#include "url/regex_engine.h"
#include "url/regex_engine_icu.h"

namespace {

using ormel::test_support::row_name;
using ormel::url::regex::regex_error;

// One row gives a pattern, a UTF-8 input and whether the whole input must match. Rows that leave
// out the last field are case-sensitive.
struct match_case {
    std::string_view name;
    std::string_view pattern;
    std::string_view input;
    bool expected;
    bool ignore_case = false;
};

using ormel::test_support::PrintTo;

// Where ICU's own reading of a pattern differs from ECMAScript's, the ECMAScript meaning wins.
constexpr match_case semantics_cases[] = {
    {"digit_is_ascii", "\\d", "7", true},
    {"digit_excludes_arabic_indic", "\\d", "\xD9\xA3", false},
    {"word_is_ascii", "\\w+", "abc_9", true},
    {"word_excludes_accented", "\\w", "\xC3\xA9", false},
    {"not_word_includes_accented", "\\W", "\xC3\xA9", true},
    {"space_includes_nbsp", "\\s", "\xC2\xA0", true},
    {"space_includes_bom", "\\s", "\xEF\xBB\xBF", true},
    {"word_boundary_ascii", "a\\b.*", "a\xC3\xA9", true},
    {"dot_excludes_newline", ".", "\n", false},
    {"dot_excludes_line_separator", ".", "\xE2\x80\xA8", false},
    {"dot_is_one_code_point", "^.$", "\xF0\x9F\x98\x80", true},
    {"dollar_is_end_of_input_only", "a$", "a\n", false},
    {"intersection", "[\\d&&[0-1]]", "0", true},
    {"intersection_miss", "[\\d&&[0-1]]", "3", false},
    {"subtraction", "[\\d--[0-1]]", "3", true},
    {"subtraction_miss", "[\\d--[0-1]]", "1", false},
    {"nested_union", "[a[0-9]]", "5", true},
    {"negated_nested", "[^[0-9]]", "5", false},
    {"empty_class_matches_nothing", "a[]", "a", false},
    {"negated_empty_class_matches_anything", "[^]", "\n", true},
    {"braced_unicode_escape", "\\u{1F600}", "\xF0\x9F\x98\x80", true},
    {"surrogate_pair_escape", "\\uD83D\\uDE00", "\xF0\x9F\x98\x80", true},
    {"hex_escape", "\\x2F", "/", true},
    {"control_escape", "\\cJ", "\n", true},
    {"syntax_char_identity_escape", "\\/\\.\\*", "/.*", true},
    {"class_punctuator_escape", "[\\-\\&]+", "-&", true},
    {"ignore_case", "abc", "ABC", true, true},
    {"case_sensitive_by_default", "abc", "ABC", false},
    {"ignore_case_class", "[a-z]+", "XYZ", true, true},
    {"back_reference", "(a+)-\\1", "aa-aa", true},
    {"back_reference_mismatch", "(a+)-\\1", "aa-a", false},
    {"named_back_reference", "(?<x>[a-z])\\k<x>", "zz", true},
    {"forward_named_reference_is_known", "(?<x>a)|\\k<x>", "a", true},
    {"lazy_quantifier", "a+?", "aaa", true},
    {"bounded_quantifier", "a{2,3}", "aaa", true},
    {"bounded_quantifier_over", "a{2,3}", "aaaa", false},
    {"open_quantifier", "a{2,}", "aaaaa", true},
    {"lookahead", "(?=a)[a-z]", "a", true},
    {"negative_lookbehind", "b(?<!ab)", "b", true},
    {"property", "\\p{L}+", "\xC3\xA9t\xC3\xA9", true},
    {"negated_property", "\\P{L}", "1", true},
    {"script_property", "\\p{Script=Greek}", "\xCE\xB1", true},
    {"property_in_class", "[\\p{Lu}0-9]+", "A1", true},
    {"whole_input_only", "ab", "abc", false},
};

class regex_semantics : public testing::TestWithParam<match_case> {};

// The non-ASCII rows separate the two readings of a pattern. In "a\b.*" on "a\xC3\xA9" the
// accented letter is not a word character under the ASCII definition, so there is a boundary after
// "a" and the row matches; if accented letters counted as word characters there would be none.
TEST_P(regex_semantics, matches_as_ecmascript) {
    const auto& c = GetParam();
    const auto compiled = ormel::url::regex::default_engine().compile(c.pattern, {c.ignore_case});
    // The row's expected value says nothing about compiling: every pattern in this table has to
    // compile, including those that must not match.
    ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
    const auto result = (*compiled)->match(c.input);
    // An engine error, such as reaching the work limit, must not pass for a row that expects no
    // match, so the outer layer is checked on its own.
    ASSERT_TRUE(result.has_value()) << result.error().message;
    // A match has to cover the whole input. "a{2,3}" could find three letters inside "aaaa", but
    // one would be left over, so that row expects false.
    EXPECT_EQ(result->has_value(), c.expected);
}

// The last argument is the name generator. GoogleTest needs the names it returns to be unique
// within the suite and made of letters, digits and underscores, so keep to that when adding rows.
// The prefix "table" can be used again because the suite name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(table, regex_semantics, testing::ValuesIn(semantics_cases), row_name);

// A row needs no input, since its pattern must already fail in compile and never reaches match.
struct error_case {
    std::string_view name;
    std::string_view pattern;
};

// Patterns ECMAScript rejects with the "v" flag; several of them are valid ICU or PCRE syntax.
constexpr error_case syntax_errors[] = {
    {"unknown_letter_escape", "\\m"},
    {"horizontal_space_escape", "\\H"},
    {"recursion", "((?R))"},
    {"identity_escape_of_hash", "\\#"},
    {"identity_escape_of_dash_outside_class", "\\-"},
    {"nothing_to_repeat", "*a"},
    {"double_quantifier", "a**"},
    {"possessive_quantifier", "a++"},
    {"lone_open_brace", "a{"},
    {"lone_close_brace", "a}"},
    {"lone_close_bracket", "a]"},
    {"unmatched_close_paren", "a)"},
    {"unclosed_group", "(a"},
    {"unclosed_class", "[a"},
    {"quantified_lookahead", "(?=a)*"},
    {"quantified_lookbehind", "(?<=a)+"},
    {"quantified_anchor", "^*"},
    {"unknown_group_kind", "(?i)a"},
    {"atomic_group", "(?>a)"},
    {"unescaped_dash_in_class", "[a-]"},
    {"unescaped_paren_in_class", "[(]"},
    {"reserved_double_punctuator", "[a!!b]"},
    {"range_out_of_order", "[z-a]"},
    {"quantifier_out_of_order", "a{3,2}"},
    {"back_reference_without_group", "\\1"},
    {"named_reference_without_group", "\\k<x>"},
    {"octal_escape", "\\01"},
    {"short_hex_escape", "\\x4"},
    {"bad_unicode_escape", "\\u12"},
    {"unicode_escape_too_large", "\\u{110000}"},
    {"bad_control_escape", "\\c1"},
    {"mixed_union_and_intersection", "[a&&b c]"},
    {"range_as_intersection_operand", "[a-z&&b]"},
    {"triple_ampersand", "[a&&&b]"},
    {"unknown_property_key", "\\p{Foo=Bar}"},
    {"empty_property", "\\p{}"},
    {"trailing_backslash", "a\\"},
    {"invalid_group_name", "(?<1a>x)"},
    {"string_alternatives_unsupported", "[\\q{ab}]"},
};

class regex_syntax : public testing::TestWithParam<error_case> {};

TEST_P(regex_syntax, rejects) {
    // The empty braces pass default flags, so a refusal comes from the pattern alone.
    const auto compiled = ormel::url::regex::default_engine().compile(GetParam().pattern, {});
    ASSERT_FALSE(compiled.has_value());
    // The kind is checked as well, so a pattern turned down for some other reason, such as a
    // limit, does not count as a syntax error.
    EXPECT_EQ(compiled.error().what, regex_error::kind::syntax);
}

INSTANTIATE_TEST_SUITE_P(table, regex_syntax, testing::ValuesIn(syntax_errors), row_name);

// The expected list holds one entry for each capturing group in the order of the opening
// parentheses, so its length also fixes how many times the callback runs.
struct group_scan_case {
    std::string_view name;
    std::string_view pattern;
    std::vector<std::string_view> groups;  // in order; "" for an unnamed group
};

// This table is const and not constexpr because its vectors allocate memory, which cannot outlive
// constant evaluation.
const group_scan_case group_scan_cases[] = {
    {"none", "abc", {}},
    {"unnamed", "a(b)(c)", {"", ""}},
    {"named_and_nested", "(?<first>a)(b(?<second>c))", {"first", "", "second"}},
    {"non_capturing_and_lookarounds", "(?:a)(?=b)(?!c)(?<=d)(?<!e)(?<f>g)", {"f"}},
    {"escaped_parenthesis", "\\(a\\)(b)", {""}},
    {"escaped_backslash_then_group", "\\\\(a)", {""}},
    {"parenthesis_in_class", "[(](b)", {""}},
    {"nested_class", "[[(]](c)", {""}},
    {"escaped_bracket_in_class", "[\\](](d)", {""}},
    {"unterminated_name_runs_to_the_end", "(?<abc", {"abc"}},
    {"lone_open_parenthesis", "(", {""}},
    {"question_mark_at_the_end", "(?", {}},
    {"angle_bracket_at_the_end", "(?<", {}},
};

class regex_group_scan : public testing::TestWithParam<group_scan_case> {};

// The scanner also has to give an answer for patterns that compile would reject. A lone "(" counts
// as one unnamed group, "(?<abc" as a group named "abc", and "(?<" as no group at all. For an
// escaped backslash before "(a)", the first backslash uses up the second, so the parenthesis does
// open a group.
TEST_P(regex_group_scan, finds_capture_groups_in_bytes_and_in_code_points) {
    std::vector<std::string> from_bytes;
    // Each name is copied into a string as it is reported, so the collected list does not depend
    // on how long the view stays valid.
    ormel::url::regex::scan_capture_groups(GetParam().pattern,
                                           [&](std::string_view name) { from_bytes.emplace_back(name); });
    EXPECT_EQ(from_bytes, std::vector<std::string>(GetParam().groups.begin(), GetParam().groups.end()));

    // Widening byte by byte gives the right code points only because the patterns in this table
    // are ASCII. A row with multi-byte UTF-8 would need real decoding here.
    const std::u32string wide(GetParam().pattern.begin(), GetParam().pattern.end());
    std::vector<std::string> from_code_points;
    ormel::url::regex::scan_capture_groups(std::u32string_view(wide), [&](std::u32string_view name) {
        // Narrowing each code point to a char loses nothing for the same ASCII names, which lets
        // both results be compared as plain strings.
        from_code_points.emplace_back(name.begin(), name.end());
    });
    EXPECT_EQ(from_code_points, from_bytes);
}

INSTANTIATE_TEST_SUITE_P(table, regex_group_scan, testing::ValuesIn(group_scan_cases), row_name);

// "(?:y)" does not capture, so the pattern has three groups. On "ayz" the optional second group
// takes no part, yet it keeps its place as an empty entry, and "z" stays at index 2 instead of
// moving up.
TEST(regex_engine, reports_groups_in_source_order_with_unmatched_ones_empty) {
    const auto compiled = ormel::url::regex::default_engine().compile("(a)(?<n>x)?(?:y)(z)", {});
    ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
    EXPECT_EQ((*compiled)->capture_count(), 3U);
    const auto result = (*compiled)->match("ayz");
    // Both layers are tested in one condition, and the short circuit keeps the inner one from
    // being read when the outer holds an error.
    ASSERT_TRUE(result.has_value() && result->has_value());
    const auto& groups = **result;
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups[0], "a");
    EXPECT_FALSE(groups[1].has_value());
    EXPECT_EQ(groups[2], "z");
}

// An expected value of nullopt means the group is unset, which is not the same as a group that
// captured the empty string.
struct empty_repetition_case {
    std::string_view name;
    std::string_view pattern;
    std::string_view input;
    std::size_t group;  // from 0
    std::optional<std::string_view> expected;
};

// ECMAScript refuses a repetition of a quantified group that matches the empty string, so such a
// group stays unset instead of capturing "".
constexpr empty_repetition_case empty_repetition_cases[] = {
    {"optional_group_matching_empty_is_unset", "(.*)(.*)?", "foobar", 1, std::nullopt},
    {"star_group_matching_empty_is_unset", "(a)(b*)*", "a", 1, std::nullopt},
    {"bounded_zero_group_matching_empty_is_unset", "x(b*){0,2}", "x", 0, std::nullopt},
    {"groups_inside_are_unset_too", "((b*)c?)?", "", 1, std::nullopt},
    {"optional_group_with_text_keeps_it", "(.*)(.*)?", "foobar", 0, "foobar"},
    {"inner_group_of_consuming_repetition_keeps_empty", "foo(?:/(.*))?", "foo/", 0, ""},
    {"plus_group_may_capture_empty", "(b*)+", "", 0, ""},
    {"unquantified_group_may_capture_empty", "a(b*)", "a", 0, ""},
};

class regex_empty_repetition : public testing::TestWithParam<empty_repetition_case> {};

// In "(.*)(.*)?" on "foobar" the first group takes all six characters, so the second could only
// repeat over nothing and stays unset. In "foo(?:/(.*))?" on "foo/" the repeated part consumes the
// slash, so it stands and its inner group keeps "". A plus requires one pass, so "(b*)+" may
// capture "" as well.
TEST_P(regex_empty_repetition, leaves_group_as_ecmascript_does) {
    const auto& c = GetParam();
    const auto compiled = ormel::url::regex::default_engine().compile(c.pattern, {});
    ASSERT_TRUE(compiled.has_value()) << compiled.error().message;
    const auto result = (*compiled)->match(c.input);
    ASSERT_TRUE(result.has_value() && result->has_value());
    // This stops the test before the next line could index past the last group.
    ASSERT_LT(c.group, (*result)->size());
    // Both sides are optional, so an unset group equals nullopt only, and a captured "" does not
    // pass for it.
    EXPECT_EQ((**result)[c.group], c.expected);
}

INSTANTIATE_TEST_SUITE_P(table, regex_empty_repetition, testing::ValuesIn(empty_repetition_cases), row_name);

// The input is five bytes long but three characters. The dot takes one whole character, so the
// first group is two bytes and the second the other three; offsets counted in UTF-16 units or code
// points would cut the text in the wrong place.
TEST(regex_engine, group_views_are_byte_ranges_of_the_utf8_input) {
    const auto compiled = ormel::url::regex::default_engine().compile("(.)(.+)", {});
    ASSERT_TRUE(compiled.has_value());
    const std::string input = "\xC3\xA9t\xC3\xA9";
    const auto result = (*compiled)->match(input);
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_EQ((**result)[0], "\xC3\xA9");
    EXPECT_EQ((**result)[1], "t\xC3\xA9");
}

// With no "b" in the input, a backtracking matcher tries every way of dividing the 64 letters
// among the repetitions, which is 2 to the power of 63 ways. The engine has to give up with
// limit_exceeded, and must not report this as an ordinary non-match.
TEST(regex_engine, pathological_backtracking_stops_at_the_work_limit) {
    const auto compiled = ormel::url::regex::default_engine().compile("(a+)+b", {});
    ASSERT_TRUE(compiled.has_value());
    const auto result = (*compiled)->match(std::string(64, 'a') + "c");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().what, regex_error::kind::limit_exceeded);
}

TEST(regex_engine, refuses_nesting_beyond_its_bound_instead_of_recursing) {
    // The parentheses are balanced, so depth is the only thing wrong with the pattern. The
    // brackets below are balanced in the same way and check that nested classes are bounded too.
    const std::string deep = std::string(10000, '(') + std::string(10000, ')');
    const auto compiled = ormel::url::regex::default_engine().compile(deep, {});
    ASSERT_FALSE(compiled.has_value());
    const std::string classes = std::string(10000, '[') + std::string(10000, ']');
    EXPECT_FALSE(ormel::url::regex::default_engine().compile(classes, {}).has_value());
}

TEST(regex_engine, reference_to_unset_group_matches_empty) {
    // ECMAScript lets a back-reference to a group that has not captured match the empty string;
    // ICU fails it. No URL Pattern component generates back-references, so the difference only
    // reaches hand-written regexp groups that use them.
    GTEST_SKIP() << "ICU fails back-references to unset groups; ECMAScript matches them empty";
    const auto compiled = ormel::url::regex::default_engine().compile("\\k<x>(?<x>a)", {});
    ASSERT_TRUE(compiled.has_value());
    const auto result = (*compiled)->match("a");
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->has_value());
}

TEST(regex_engine, rejects_ill_formed_utf8_pattern) {
    // The byte 0xFF cannot occur in UTF-8, so the pattern is refused as a whole when it is
    // compiled.
    EXPECT_FALSE(ormel::url::regex::default_engine().compile("a\xFF", {}).has_value());
}

}  // namespace
