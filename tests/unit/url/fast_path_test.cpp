// The fast path of url::parse over already-normal addresses, at the edge where it must hand
// the input to the full parser. The web-platform-tests data cannot tell the two paths apart:
// both give the same answer there when the fast path hands over correctly, and only a row here
// says which path took the input. Each row is compared, component by component, with the full
// parser's record and serialization.

#include <gtest/gtest.h>

#include <string>

#include "exact_input.h"
#include "row_name.h"
#include "url/parse_into.h"
#include "url/url.h"

namespace {

using ormel::test_support::row_name;
using ormel::url::url;
using ormel::url::url_record;
using ormel::url::testing::exact_input;

struct fast_case {
    const char* name;
    std::string input;
    bool fast;  ///< whether the fast path takes the input itself
};

class fast_path : public ::testing::TestWithParam<fast_case> {};

void expect_same_record(const url_record& fast, const url_record& full) {
    EXPECT_EQ(fast.scheme, full.scheme);
    EXPECT_EQ(fast.username, full.username);
    EXPECT_EQ(fast.password, full.password);
    ASSERT_EQ(fast.host.has_value(), full.host.has_value());
    if (fast.host) {
        EXPECT_EQ(fast.host->kind, full.host->kind);
        EXPECT_EQ(fast.host->serialized, full.host->serialized);
    }
    EXPECT_EQ(fast.port, full.port);
    EXPECT_EQ(fast.path, full.path);
    EXPECT_EQ(fast.query, full.query);
    EXPECT_EQ(fast.fragment, full.fragment);
}

TEST_P(fast_path, takes_or_hands_over_and_agrees_with_the_full_parser) {
    const auto& row = GetParam();
    const exact_input in{row.input};
    url_record record;
    std::string href;
    const bool taken = ormel::url::parse_normal_absolute(in.view(), record, href);
    EXPECT_EQ(taken, row.fast);
    if (!taken) {
        // Handing over leaves the record and the serialization as they were.
        EXPECT_TRUE(href.empty());
        expect_same_record(record, url_record{});
    }

    const auto full = ormel::url::basic_parse(in.view());
    const auto parsed = url::parse(in.view());
    ASSERT_EQ(parsed.has_value(), full.has_value());
    if (!full) return;
    EXPECT_EQ(parsed->href(), ormel::url::serialize(*full));
    expect_same_record(parsed->record(), *full);
    if (taken) {
        EXPECT_EQ(href, ormel::url::serialize(*full));
        expect_same_record(record, *full);
    }
}

// The fast path does not look at the base: an address it takes means the same against any
// base, of the same scheme or another, as the full parser says.
TEST_P(fast_path, agrees_with_the_full_parser_against_a_base) {
    const auto& row = GetParam();
    const exact_input in{row.input};
    for (const char* base_text : {"https://user:pw@other.example:8443/a/b?c#d", "http://example.org/x/y", "ws://h/",
                                  "file:///C:/dir/", "sc://opaque/p", "mailto:x@y"}) {
        SCOPED_TRACE(base_text);
        const auto base = url::parse(base_text);
        ASSERT_TRUE(base.has_value());
        const auto full = ormel::url::basic_parse(in.view(), &base->record());
        const auto parsed = url::parse(in.view(), &*base);
        ASSERT_EQ(parsed.has_value(), full.has_value());
        if (!full) continue;
        EXPECT_EQ(parsed->href(), ormel::url::serialize(*full));
        expect_same_record(parsed->record(), *full);
    }
}

INSTANTIATE_TEST_SUITE_P(
    url, fast_path,
    ::testing::Values(
        // Taken: already normal, or normal but for host case, a default port or a missing "/".
        fast_case{"https_root", "https://example.com/", true}, fast_case{"no_path", "https://example.com", true},
        fast_case{"query_without_path", "http://example.com?q=1", true},
        fast_case{"fragment_without_path", "http://example.com#top", true},
        fast_case{"upper_case_host", "https://APP.Example.COM/Path", true},
        fast_case{"default_port_dropped", "https://example.com:443/a", true},
        fast_case{"default_port_of_ws", "ws://example.com:80/", true},
        fast_case{"other_port_kept", "https://example.com:8443/a", true},
        fast_case{"port_zero", "http://example.com:0/", true},
        fast_case{"highest_port", "http://example.com:65535/", true},
        fast_case{"ftp", "ftp://example.com:21/file", true}, fast_case{"wss", "wss://example.com/socket", true},
        fast_case{"empty_segments", "https://example.com//a//", true},
        fast_case{"percent_escapes_kept", "https://example.com/a%20b?c=%2F#d%41", true},
        fast_case{"dot_inside_segments", "https://example.com/a.b/.c/d./..e/", true},
        fast_case{"percent_2e_inside_longer_segment", "https://example.com/%2e%2e%2e/%2ex", true},
        fast_case{"empty_query_and_fragment", "https://example.com/?#", true},
        fast_case{"slashes_in_query", "https://example.com/a?b/c/d#e/f", true},
        fast_case{"question_mark_in_fragment", "https://example.com/#a?b#c", true},
        fast_case{"xn_label_as_written", "https://xn--mnchen-3ya.de/", true},
        fast_case{"host_ending_in_a_dot", "https://example.com./", true},
        fast_case{"long_segments_past_a_word", "https://example.com/abcdefghijklmnopq/rstuvwxyz0123456789/", true},
        // Handed over: the full parser must change something, or decide something the fast
        // path does not.
        fast_case{"upper_case_scheme", "HTTPS://example.com/", false},
        fast_case{"file_scheme", "file:///etc/passwd", false},
        fast_case{"non_special_scheme", "mailto:someone@example.com", false},
        fast_case{"scheme_without_slashes", "https:example.com", false},
        fast_case{"one_slash", "https:/example.com/", false},
        fast_case{"leading_space", " https://example.com/", false},
        fast_case{"trailing_space", "https://example.com/ ", false},
        fast_case{"trailing_space_after_query", "https://example.com/?q ", false},
        fast_case{"tab_in_path", "https://example.com/a\tb", false},
        fast_case{"newline_in_host", "https://exa\nmple.com/", false},
        fast_case{"credentials", "https://user:pass@example.com/", false},
        fast_case{"empty_host", "https:///path", false},
        fast_case{"ipv4_host_in_dotted_decimal", "http://127.0.0.1:8080/", true},
        fast_case{"ipv4_host_with_a_trailing_dot", "http://127.0.0.1./", false},
        fast_case{"ipv4_hex_host", "http://0x7F.1/", false}, fast_case{"ipv4_short_form", "http://127.1/", false},
        fast_case{"ipv4_leading_zero", "http://127.0.0.01/", false},
        fast_case{"ipv4_out_of_range", "http://256.0.0.1/", false},
        fast_case{"host_ending_in_digits", "http://example.123/", false},
        fast_case{"ipv6_host", "http://[::1]/", false}, fast_case{"percent_in_host", "http://ex%41mple.com/", false},
        fast_case{"non_ascii_host", "https://m\xC3\xBCnchen.de/", false},
        fast_case{"backslash_after_host", "https://example.com\\path", false},
        fast_case{"backslash_in_path", "https://example.com/a\\b", false},
        fast_case{"empty_port", "https://example.com:/", false},
        fast_case{"port_leading_zero", "https://example.com:0081/", false},
        fast_case{"port_out_of_range", "https://example.com:65536/", false},
        fast_case{"port_with_letters", "https://example.com:80a/", false},
        fast_case{"single_dot_segment", "https://example.com/a/./b", false},
        fast_case{"double_dot_segment", "https://example.com/a/../b", false},
        fast_case{"final_double_dot", "https://example.com/a/..", false},
        fast_case{"dot_before_query", "https://example.com/a/.?q", false},
        fast_case{"encoded_dot_segment", "https://example.com/a/%2E/b", false},
        fast_case{"encoded_double_dot", "https://example.com/a/.%2e/b", false},
        fast_case{"space_in_path", "https://example.com/a b", false},
        fast_case{"space_far_into_a_long_path", "https://example.com/abcdefghijklmnopqrstuvwxyz/abcdefgh ij", false},
        fast_case{"brace_in_path", "https://example.com/{x}", false},
        fast_case{"non_ascii_in_path", "https://example.com/caf\xC3\xA9", false},
        fast_case{"quote_in_query", "https://example.com/?a'b", false},
        fast_case{"space_in_fragment", "https://example.com/#a b", false},
        fast_case{"backtick_in_fragment", "https://example.com/#a`b", false},
        fast_case{"control_in_query", "https://example.com/?a\x01", false}),
    row_name);

}  // namespace
