// Percent-encoding, percent-decoding, the lossy UTF-8 decoder and form-urlencoded text: the
// building blocks URL Pattern and the query helpers use directly.

#include <gtest/gtest.h>

#include <string>

#include "exact_input.h"
#include "row_name.h"
#include "url/url.h"
#include "url/utf8.h"

namespace {

using ormel::test_support::row_name;
using ormel::url::encode_set;
using ormel::url::testing::exact_input;

// Printable ASCII, so a row shows exactly which code points its set encodes.
const std::string printable = [] {
    std::string s;
    for (char c = 0x20; c < 0x7F; ++c) s.push_back(c);
    return s;
}();

struct set_case {
    const char* name;
    encode_set set;
    const char* encoded;  // `printable` after encoding
};

class encode_sets : public ::testing::TestWithParam<set_case> {};

TEST_P(encode_sets, encode_exactly_their_members)
{
    EXPECT_EQ(ormel::url::percent_encode(printable, GetParam().set), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    url, encode_sets,
    ::testing::Values(
        set_case{"c0_control", encode_set::c0_control,
                 " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
        set_case{"fragment", encode_set::fragment,
                 "%20!%22#$%&'()*+,-./0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_%60abcdefghijklmnopqrstuvwxyz{|}~"},
        set_case{"query", encode_set::query,
                 "%20!%22%23$%&'()*+,-./0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
        set_case{"special_query", encode_set::special_query,
                 "%20!%22%23$%&%27()*+,-./0123456789:;%3C=%3E?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
        set_case{"path", encode_set::path,
                 "%20!%22%23$%&'()*+,-./0123456789:;%3C=%3E%3F@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]%5E_%60abcdefghijklmnopqrstuvwxyz%7B|%7D~"},
        set_case{"userinfo", encode_set::userinfo,
                 "%20!%22%23$%&'()*+,-.%2F0123456789%3A%3B%3C%3D%3E%3F%40ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D~"},
        set_case{"component", encode_set::component,
                 "%20!%22%23%24%25%26'()*%2B%2C-.%2F0123456789%3A%3B%3C%3D%3E%3F%40ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D~"},
        set_case{"form_urlencoded", encode_set::form_urlencoded,
                 "%20%21%22%23%24%25%26%27%28%29*%2B%2C-.%2F0123456789%3A%3B%3C%3D%3E%3F%40ABCDEFGHIJKLMNOPQRSTUVWXYZ%5B%5C%5D%5E_%60abcdefghijklmnopqrstuvwxyz%7B%7C%7D%7E"}),
    row_name);

TEST(percent_encode, controls_delete_and_non_ascii_in_every_set)
{
    for (auto set : {encode_set::c0_control, encode_set::fragment, encode_set::query, encode_set::special_query,
                     encode_set::path, encode_set::userinfo, encode_set::component, encode_set::form_urlencoded}) {
        EXPECT_EQ(ormel::url::percent_encode(std::string("\0\x1F\x7F\xC3\xA9", 5), set), "%00%1F%7F%C3%A9");
    }
}

TEST(percent_encode, space_as_plus_only_when_asked)
{
    EXPECT_EQ(ormel::url::percent_encode("a b+c", encode_set::form_urlencoded, true), "a+b%2Bc");
    EXPECT_EQ(ormel::url::percent_encode("a b+c", encode_set::form_urlencoded), "a%20b%2Bc");
}

struct decode_case {
    const char* name;
    std::string input;
    std::string decoded;
};

class percent_decode : public ::testing::TestWithParam<decode_case> {};

TEST_P(percent_decode, decodes_valid_escapes_only)
{
    const exact_input in{GetParam().input};
    EXPECT_EQ(ormel::url::percent_decode(in.view()), GetParam().decoded);
}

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

TEST_P(utf8_lossy, replaces_each_maximal_invalid_subpart)
{
    const exact_input in{GetParam().input};
    EXPECT_EQ(ormel::url::utf8_decode_lossy(in.view()), GetParam().decoded);
    EXPECT_EQ(ormel::url::is_valid_utf8(in.view()), GetParam().input == GetParam().decoded);
}

#define FFFD "\xEF\xBF\xBD"
INSTANTIATE_TEST_SUITE_P(
    url, utf8_lossy,
    ::testing::Values(utf8_case{"valid_kept", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      utf8_case{"lone_continuation", "a\x80" "b", "a" FFFD "b"},
                      utf8_case{"truncated_three_byte_is_one", "\xE2\x82" "b", FFFD "b"},
                      utf8_case{"truncated_at_end", "a\xF0\x9F\x98", "a" FFFD},
                      utf8_case{"overlong_two_byte", "\xC0\xAF", FFFD FFFD},
                      utf8_case{"overlong_three_byte", "\xE0\x80\xAF", FFFD FFFD FFFD},
                      utf8_case{"surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
                      utf8_case{"above_max", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
                      utf8_case{"invalid_lead", "\xFF\xFE", FFFD FFFD},
                      utf8_case{"byte_after_broken_sequence_starts_anew", "\xE2\xC3\xA9", FFFD "\xC3\xA9"}),
    row_name);
#undef FFFD

TEST(form_urlencoded, parses_and_serializes_a_query)
{
    const auto entries = ormel::url::parse_form_urlencoded("a=1&&b=x+y%20z&c&=v&d=%FF&e=1=2");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"a", "1"}, {"b", "x y z"}, {"c", ""}, {"", "v"}, {"d", "\xEF\xBF\xBD"}, {"e", "1=2"}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(ormel::url::serialize_form_urlencoded(entries), "a=1&b=x+y+z&c=&=v&d=%EF%BF%BD&e=1%3D2");
}

TEST(form_urlencoded, empty_query_has_no_entries)
{
    EXPECT_TRUE(ormel::url::parse_form_urlencoded("").empty());
    EXPECT_TRUE(ormel::url::parse_form_urlencoded("&&").empty());
}

}  // namespace
