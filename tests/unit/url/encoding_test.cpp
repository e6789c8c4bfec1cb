// Percent-encoding, percent-decoding, UTF-8 decoding, ASCII case and form-urlencoded text: the
// building blocks URL Pattern, the query helpers and the rest of the program use directly.

#include <gtest/gtest.h>

#include <string>

#include "exact_input.h"
#include "row_name.h"
#include "url/code_points.h"
#include "url/url.h"
#include "url/utf8.h"

namespace {

using ormel::test_support::row_name;
using ormel::url::encode_set;
using ormel::url::testing::exact_input;

// Printable ASCII, so a row shows exactly which code points its set encodes.
const std::string printable = [] {
    // Covers 0x20 to 0x7E, 95 characters. Stopping before 0x7F leaves out DELETE, which has its
    // own test below, and keeps `c` within the range of a signed char.
    std::string s;
    for (char c = 0x20; c < 0x7F; ++c) s.push_back(c);
    return s;
}();

// `name` becomes part of the gtest name through `row_name`, so it must be unique in its table and
// use only letters, digits and underscores. The same holds for the other row types here.
struct set_case {
    const char* name;
    encode_set set;
    const char* encoded;  // `printable` after encoding
};

class encode_sets : public ::testing::TestWithParam<set_case> {};

// Comparing the whole string checks both directions at once: a member left bare fails, and so does
// a character encoded without being in the set.
TEST_P(encode_sets, encode_exactly_their_members) {
    EXPECT_EQ(ormel::url::percent_encode(printable, GetParam().set), GetParam().encoded);
}

// From `query` to `form_urlencoded` each row encodes all that an earlier one does and more:
// `special_query` adds the apostrophe to `query`, `component` adds $ % & + and the comma to
// `userinfo`, and `form_urlencoded` adds ! ' ( ) and ~. `fragment` stands apart, encoding the
// backtick but not #. A bare % is left alone up to `userinfo`, so escapes already in the text
// survive those sets. Where a literal breaks after a %, the next literal supplies the two digits.
INSTANTIATE_TEST_SUITE_P(
    url, encode_sets,
    ::testing::Values(
        set_case{"c0_control", encode_set::c0_control,
                 " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
        set_case{"fragment", encode_set::fragment,
                 "%20!%22#$%&'()*+,-./"
                 "0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_%60abcdefghijklmnopqrstuvwxyz{|}~"},
        set_case{"query", encode_set::query,
                 "%20!%22%23$%&'()*+,-./"
                 "0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
        set_case{"special_query", encode_set::special_query,
                 "%20!%22%23$%&%27()*+,-./"
                 "0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
        set_case{"path", encode_set::path,
                 "%20!%22%23$%&'()*+,-./"
                 "0123456789:;%3C=%3E%3F@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]%5E_%60abcdefghijklmnopqrstuvwxyz%7B|%7D~"},
        set_case{"userinfo", encode_set::userinfo,
                 "%20!%22%23$%&'()*+,-.%2F0123456789%3A%3B%3C%3D%3E%3F%40ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%5E_%"
                 "60abcdefghijklmnopqrstuvwxyz%7B%7C%7D~"},
        set_case{"component", encode_set::component,
                 "%20!%22%23%24%25%26'()*%2B%2C-.%2F0123456789%3A%3B%3C%3D%3E%3F%40ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%"
                 "5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D~"},
        set_case{"form_urlencoded", encode_set::form_urlencoded,
                 "%20%21%22%23%24%25%26%27%28%29*%2B%2C-.%2F0123456789%3A%3B%3C%3D%3E%3F%40ABCDEFGHIJKLMNOPQRSTUVWXYZ%"
                 "5B%5C%5D%5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D%7E"}),
    row_name);

TEST(percent_encode, controls_delete_and_non_ascii_in_every_set) {
    // The sets are listed by hand, so a new one is covered only once it is added here.
    for (auto set : {encode_set::c0_control, encode_set::fragment, encode_set::query, encode_set::special_query,
                     encode_set::path, encode_set::userinfo, encode_set::component, encode_set::form_urlencoded}) {
        // The length 5 is needed because the text starts with a NUL, where a plain C string would
        // end. Encoding goes byte by byte with uppercase digits, so the two bytes of U+00E9 become
        // %C3%A9.
        EXPECT_EQ(ormel::url::percent_encode(std::string("\0\x1F\x7F\xC3\xA9", 5), set), "%00%1F%7F%C3%A9");
    }
}

// The literal plus becomes %2B in both calls. Without that, the plus written for a space could not
// be told from one that was in the text.
TEST(percent_encode, space_as_plus_only_when_asked) {
    EXPECT_EQ(ormel::url::percent_encode("a b+c", encode_set::form_urlencoded, true), "a+b%2Bc");
    EXPECT_EQ(ormel::url::percent_encode("a b+c", encode_set::form_urlencoded), "a%20b%2Bc");
}

// The texts are `std::string` rather than C strings so that a row can hold a NUL byte.
struct decode_case {
    const char* name;
    std::string input;
    std::string decoded;
};

class percent_decode : public ::testing::TestWithParam<decode_case> {};

// An escape is a % with two hex digits after it; any other % is copied as it stands. In `%zz%4`
// the first has no hex digits and the second has only one, so nothing changes.
TEST_P(percent_decode, decodes_valid_escapes_only) {
    const exact_input in{GetParam().input};
    EXPECT_EQ(ormel::url::percent_decode(in.view()), GetParam().decoded);
}

// The last row shows that output is not scanned again: %25 gives %, the 41 after it is plain text,
// and the result is `%41`, not `A`.
INSTANTIATE_TEST_SUITE_P(url, percent_decode,
                         ::testing::Values(decode_case{"both_cases_of_hex", "%4a%4A", "JJ"},
                                           decode_case{"to_raw_bytes", "%C3%A9%00", std::string("\xC3\xA9\0", 3)},
                                           decode_case{"invalid_hex_kept", "%zz%4", "%zz%4"},
                                           decode_case{"trailing_percent_kept", "a%", "a%"},
                                           decode_case{"one_digit_at_end_kept", "a%4", "a%4"},
                                           decode_case{"no_double_decoding", "%2541", "%41"}),
                         row_name);

struct utf8_case {
    const char* name;
    std::string input;
    std::string decoded;
};

class utf8_lossy : public ::testing::TestWithParam<utf8_case> {};

TEST_P(utf8_lossy, replaces_each_maximal_invalid_subpart) {
    const exact_input in{GetParam().input};
    EXPECT_EQ(ormel::url::utf8_decode_lossy(in.view()), GetParam().decoded);
    // Lossy decoding leaves text unchanged exactly when it is valid: its output is well formed, so
    // it can never equal an ill-formed input. This ties the two functions together without a flag
    // in each row.
    EXPECT_EQ(ormel::url::is_valid_utf8(in.view()), GetParam().input == GetParam().decoded);
}

// U+FFFD in UTF-8, as a macro so that it joins with the literals next to it. Some rows split a
// literal before `b` for another reason: b is a hex digit, and `\x80b` would be read as a single
// escape.
#define FFFD "\xEF\xBF\xBD"
// The number of marks depends on how far a sequence could still have been valid. E2 82 is a proper
// start, so together they give one mark. After E0 the byte 80 is out of range, so E0 80 AF gives
// three. A byte that breaks a sequence is not swallowed: in E2 C3 A9 only E2 is replaced, and C3
// A9 is then read as U+00E9.
INSTANTIATE_TEST_SUITE_P(url, utf8_lossy,
                         ::testing::Values(utf8_case{"valid_kept", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                                     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                                           utf8_case{"lone_continuation",
                                                     "a\x80"
                                                     "b",
                                                     "a" FFFD "b"},
                                           utf8_case{"truncated_three_byte_is_one",
                                                     "\xE2\x82"
                                                     "b",
                                                     FFFD "b"},
                                           utf8_case{"truncated_at_end", "a\xF0\x9F\x98", "a" FFFD},
                                           utf8_case{"overlong_two_byte", "\xC0\xAF", FFFD FFFD},
                                           utf8_case{"overlong_three_byte", "\xE0\x80\xAF", FFFD FFFD FFFD},
                                           utf8_case{"surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
                                           utf8_case{"above_max", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
                                           utf8_case{"invalid_lead", "\xFF\xFE", FFFD FFFD},
                                           utf8_case{"byte_after_broken_sequence_starts_anew", "\xE2\xC3\xA9",
                                                     FFFD "\xC3\xA9"}),
                         row_name);
#undef FFFD

struct validity_case {
    const char* name;
    std::string text;
    bool valid;
};

using ormel::test_support::PrintTo;

class utf8_validation : public ::testing::TestWithParam<validity_case> {};

TEST_P(utf8_validation, follows_the_well_formed_table) {
    const exact_input in{GetParam().text};
    EXPECT_EQ(ormel::url::is_valid_utf8(in.view()), GetParam().valid);
}

// Four lead bytes narrow the range of the second byte: E0 takes A0 to BF, ED takes 80 to 9F, F0
// takes 90 to BF and F4 takes 80 to 8F. Rows sit on both sides of these limits; for example E0 A0
// 80 is U+0800, the smallest three-byte code point, while E0 9F BF would be an overlong U+07FF.
INSTANTIATE_TEST_SUITE_P(url, utf8_validation,
                         ::testing::Values(validity_case{"ascii", "abc", true},
                                           validity_case{"two_bytes", "\xC3\xA9", true},
                                           validity_case{"three_bytes", "\xE2\x82\xAC", true},
                                           validity_case{"four_bytes", "\xF0\x9F\x98\x80", true},
                                           validity_case{"largest_code_point", "\xF4\x8F\xBF\xBF", true},
                                           validity_case{"above_largest", "\xF4\x90\x80\x80", false},
                                           validity_case{"lone_continuation", "\x80", false},
                                           validity_case{"overlong_two_bytes", "\xC1\xBF", false},
                                           validity_case{"overlong_three_bytes", "\xE0\x9F\xBF", false},
                                           validity_case{"surrogate", "\xED\xBF\xBF", false},
                                           validity_case{"bad_continuation", "\xE2\x28\xA1", false},
                                           validity_case{"truncated_at_end", "a\xF0\x9F\x98", false},
                                           // The edges of the ranges the lead bytes allow.
                                           validity_case{"smallest_three_bytes", "\xE0\xA0\x80", true},
                                           validity_case{"last_before_surrogates", "\xED\x9F\xBF", true},
                                           validity_case{"first_after_surrogates", "\xEE\x80\x80", true},
                                           validity_case{"smallest_four_bytes", "\xF0\x90\x80\x80", true},
                                           validity_case{"overlong_four_bytes", "\xF0\x8F\xBF\xBF", false},
                                           validity_case{"lead_past_four_bytes", "\xF5\x80\x80\x80", false},
                                           validity_case{"noncharacter_is_well_formed", "\xEF\xBF\xBF", true},
                                           validity_case{"nul_is_well_formed", std::string("a\0b", 3), true}),
                         row_name);

// `length` is how many bytes the sequence takes up, for ill-formed input too, so a caller can step
// over it. `well_formed` is needed as well because U+FFFD may itself appear as valid text.
struct front_case {
    const char* name;
    std::string input;
    char32_t code_point;
    std::size_t length;
    bool well_formed;
};

class utf8_front : public ::testing::TestWithParam<front_case> {};

TEST_P(utf8_front, reads_one_sequence_or_its_maximal_invalid_subpart) {
    const exact_input in{GetParam().input};
    const auto sequence = ormel::url::decode_utf8_front(in.view());
    EXPECT_EQ(sequence.code_point, GetParam().code_point);
    EXPECT_EQ(sequence.length, GetParam().length);
    EXPECT_EQ(sequence.well_formed, GetParam().well_formed);
}

// Worked values: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. F0 9F 41 has length 2, since F0 9F could
// still have gone on and 41 breaks it, whereas F0 9F 98 has length 3 because the input simply
// ends. The NUL row shows that code point 0 with length 1 is ordinary input, not a sign of the
// end.
INSTANTIATE_TEST_SUITE_P(
    url, utf8_front,
    ::testing::Values(front_case{"ascii", "ab", U'a', 1, true},
                      front_case{"nul", std::string("\0a", 2), U'\0', 1, true},
                      front_case{"two_bytes_then_more", "\xC3\xA9!", U'\u00E9', 2, true},
                      front_case{"three_bytes", "\xE2\x82\xAC", U'\u20AC', 3, true},
                      front_case{"four_bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
                      front_case{"largest_code_point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
                      front_case{"lone_continuation", "\x80\x80", U'\uFFFD', 1, false},
                      front_case{"invalid_lead", "\xC0\xAF", U'\uFFFD', 1, false},
                      front_case{"overlong_stops_before_its_second_byte", "\xE0\x9F\xBF", U'\uFFFD', 1, false},
                      front_case{"surrogate_stops_before_its_second_byte", "\xED\xA0\x80", U'\uFFFD', 1, false},
                      front_case{"above_largest_stops_before_its_second_byte", "\xF4\x90\x80\x80", U'\uFFFD', 1, false},
                      front_case{"broken_by_a_later_byte", "\xF0\x9F\x41", U'\uFFFD', 2, false},
                      front_case{"truncated_covers_the_rest", "\xF0\x9F\x98", U'\uFFFD', 3, false}),
    row_name);

struct case_folding_case {
    const char* name;
    std::string_view a;
    std::string_view b;
    bool equal;
};

class ascii_case : public ::testing::TestWithParam<case_folding_case> {};

TEST_P(ascii_case, folds_ascii_letters_only_on_both_sides) {
    const auto& c = GetParam();
    // Both orders are checked so that a comparison bounded by its first argument cannot pass:
    // walking only the length of `a` would find it equal to `ab`. Lowercasing both sides must lead
    // to the same verdict.
    EXPECT_EQ(ormel::url::ascii_iequals(c.a, c.b), c.equal);
    EXPECT_EQ(ormel::url::ascii_iequals(c.b, c.a), c.equal);
    EXPECT_EQ(ormel::url::to_ascii_lowercase(c.a) == ormel::url::to_ascii_lowercase(c.b), c.equal);
}

// The brackets and the at sign lie just outside A to Z (0x41 to 0x5A), so folding by setting bit
// 0x20 without a range check would match them wrongly. The last row has the same trap in its
// second byte, A9 against 89.
INSTANTIATE_TEST_SUITE_P(
    url, ascii_case,
    ::testing::Values(case_folding_case{"same", "content-type", "content-type", true},
                      case_folding_case{"mixed_on_both_sides", "Content-Type", "CONTENT-type", true},
                      case_folding_case{"longer", "a", "ab", false}, case_folding_case{"empty", "", "", true},
                      // Letters are the only ASCII folded: these differ from each other by 0x20.
                      case_folding_case{"bracket_and_brace", "[", "{", false},
                      case_folding_case{"at_and_backtick", "@", "`", false},
                      case_folding_case{"non_ascii_letters_kept", "\xC3\xA9", "\xC3\x89", false}),
    row_name);

TEST(ascii_case, lowers_ascii_letters_and_keeps_every_other_byte) {
    // Bytes C3 84 are a capital letter outside ASCII and must come through untouched, as must the
    // two neighbours of the A to Z range.
    EXPECT_EQ(ormel::url::to_ascii_lowercase("HTTPS://Ex.ORG/\xC3\x84[@]"), "https://ex.org/\xC3\x84[@]");
}

// A code point past ASCII is in no ASCII class, even where its low byte would be.
TEST(ascii_classes, take_code_points_whole) {
    EXPECT_TRUE(ormel::url::is_ascii_alpha(U'A'));
    // Cut to a byte, U+0141 and U+FF41 would be 0x41 (A), U+0130 would be 0x30 (0) and U+10061
    // would be 0x61 (a), so any narrowing before the test would make these checks fail.
    EXPECT_FALSE(ormel::url::is_ascii_alpha(U'\u0141'));
    EXPECT_FALSE(ormel::url::is_ascii_digit(U'\u0130'));
    EXPECT_FALSE(ormel::url::is_ascii_hex_digit(U'\uFF41'));
    EXPECT_FALSE(ormel::url::is_ascii_alphanumeric(U'\U00010061'));
    EXPECT_EQ(ormel::url::to_ascii_lower(U'\u0141'), U'\u0141');
    EXPECT_EQ(ormel::url::to_ascii_lower(U'Q'), U'q');
    EXPECT_EQ(ormel::url::hex_value(U'f'), 15);
    EXPECT_EQ(ormel::url::hex_value('B'), 11);
}

TEST(form_urlencoded, parses_and_serializes_a_query) {
    // Pieces are split at &, and empty ones are dropped. Each is then split at its first =, so
    // `e=1=2` has the value `1=2`, `c` has an empty value and `=v` an empty name. Plus and %20
    // both become a space, and the byte FF, which is not valid UTF-8, becomes U+FFFD.
    const auto entries = ormel::url::parse_form_urlencoded("a=1&&b=x+y%20z&c&=v&d=%FF&e=1=2");
    const std::vector<std::pair<std::string, std::string>> expected{{"a", "1"}, {"b", "x y z"},        {"c", ""},
                                                                    {"", "v"},  {"d", "\xEF\xBF\xBD"}, {"e", "1=2"}};
    EXPECT_EQ(entries, expected);
    // Serializing does not restore the original text: the space from %20 comes back as a plus, `c`
    // gains its =, the replaced byte is written as %EF%BF%BD, and the = inside a value is escaped
    // so that it parses back the same way.
    EXPECT_EQ(ormel::url::serialize_form_urlencoded(entries), "a=1&b=x+y+z&c=&=v&d=%EF%BF%BD&e=1%3D2");
}

TEST(form_urlencoded, empty_query_has_no_entries) {
    EXPECT_TRUE(ormel::url::parse_form_urlencoded("").empty());
    // Splitting gives three empty pieces here; each must be skipped rather than become an entry
    // with an empty name and value.
    EXPECT_TRUE(ormel::url::parse_form_urlencoded("&&").empty());
}

}  // namespace
