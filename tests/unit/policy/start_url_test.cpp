/*
 * Checks the choice of the start URL between a value from the environment and a default. The table
 * feeds one environment value per row against a fixed, valid default and compares the serialised
 * result, which shows both which candidate won and how the URL was normalised. The single tests
 * below vary the default instead: unusable beside a good value, unusable beside a bad one, and the
 * one compiled into the program.
 */
#include "policy/start_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "row_name.h"

namespace {

using ormel::policy::select_start_url;
using ormel::test_support::row_name;

// Written in serialised form, with the slash after the host, because rows that fall back to it
// compare href() with this same text.
constexpr std::string_view default_url = "https://app.example.test/";

// An unset variable and an empty one are different inputs here, though both lead to the default.
struct selection_case {
    const char* name;
    std::optional<std::string> env;  // ORMEL_APP_URL; nullopt = unset
    std::string expected;            // the start URL's serialisation
};

using ormel::test_support::PrintTo;

class start_url_selection : public ::testing::TestWithParam<selection_case> {};

TEST_P(start_url_selection, picks_the_first_usable_candidate) {
    const auto& c = GetParam();
    int reads = 0;
    // Counts the calls and checks the name asked for. One read per selection is part of what is
    // tested, so the value that was checked is also the value that is used.
    auto env = [&](std::string_view name) -> std::optional<std::string> {
        ++reads;
        EXPECT_EQ(name, "ORMEL_APP_URL");
        return c.env;
    };
    auto chosen = select_start_url(env, default_url);
    // Has to stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->href(), c.expected);
    EXPECT_EQ(reads, 1);
}

const std::string def(default_url);

// Rows expecting def hold a value that must be passed over. The three byte sequences after the
// \xFF row are an overlong form of the slash, a surrogate written as three bytes, and a three-byte
// character missing its last byte. White space is trimmed at the ends only: the inner blank in "a
// b" reaches the parser and becomes %20, whereas U+200B is not trimmed and spoils the scheme.
INSTANTIATE_TEST_SUITE_P(
    cases, start_url_selection,
    ::testing::Values(
        selection_case{"unset", std::nullopt, def},
        selection_case{"another_https_host", "https://staging.example.org/", "https://staging.example.org/"},
        selection_case{"http_is_accepted", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        selection_case{"blanks_tabs_and_line_feed_trimmed", " \t https://example.org/a \r\n", "https://example.org/a"},
        selection_case{"unicode_white_space_trimmed", "\u00A0\u3000https://example.org/\u2028\u0085\u202F",
                       "https://example.org/"},
        selection_case{"inner_white_space_left_to_the_parser", "https://example.org/a b", "https://example.org/a%20b"},
        selection_case{"zero_width_space_is_not_white_space", "\u200Bhttps://example.org/", def},
        selection_case{"upper_case_scheme_and_host", "HTTPS://EXAMPLE.org", "https://example.org/"},
        selection_case{"path_query_fragment_port_kept", "https://example.org:8443/x/y?q=1#top",
                       "https://example.org:8443/x/y?q=1#top"},
        selection_case{"default_port_dropped", "https://example.org:443/", "https://example.org/"},
        selection_case{"ipv4_host", "http://10.0.0.1/", "http://10.0.0.1/"},
        selection_case{"ipv6_host", "https://[::1]:9000/", "https://[::1]:9000/"}, selection_case{"empty", "", def},
        selection_case{"only_white_space", " \t\n", def}, selection_case{"bare_host", "example.com", def},
        selection_case{"file_scheme", "file:///etc/passwd", def}, selection_case{"ftp_scheme", "ftp://x", def},
        selection_case{"mailto_scheme", "mailto:someone@example.org", def},
        selection_case{"data_scheme", "data:text/html,hi", def}, selection_case{"http_without_host", "http://", def},
        selection_case{"invalid_host", "https://exa mple.org/", def},
        selection_case{"invalid_utf8_counts_as_unset", std::string("https://example.org/\xFF"), def},
        selection_case{"overlong_utf8", std::string("https://example.org/\xC0\xAF"), def},
        selection_case{"encoded_surrogate", std::string("https://example.org/\xED\xA0\x80"), def},
        selection_case{"truncated_utf8", std::string("https://example.org/\xE2\x82"), def}),
    row_name);

// The default here does not parse at all, so a success shows that a bad default does no harm as
// long as the environment's value is accepted.
TEST(start_url, an_accepted_value_wins_over_an_unusable_default) {
    auto chosen =
        select_start_url([](std::string_view) { return std::optional<std::string>("https://a.test/"); }, "not a url");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->href(), "https://a.test/");
}

// Both candidates are refused for their scheme, which leaves an error instead of a URL. Its
// description is compared word for word, so a change to the message must be made here too.
TEST(start_url, no_usable_candidate_is_the_fatal_message) {
    auto chosen =
        select_start_url([](std::string_view) { return std::optional<std::string>("ftp://x"); }, "ftp://default");
    ASSERT_FALSE(chosen.has_value());
    EXPECT_EQ(chosen.error().description, "DEFAULT_APP_URL est une URL valide");
}

// Asks for more than a URL that parses: the built-in default must equal its own serialisation. One
// written without the slash after the host would be accepted but fail the comparison.
TEST(start_url, the_built_in_default_is_usable) {
    auto chosen =
        select_start_url([](std::string_view) { return std::optional<std::string>(); }, ORMEL_DEFAULT_APP_URL);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->href(), ORMEL_DEFAULT_APP_URL);
}

}  // namespace
