// The parser beyond what the web-platform-tests data can say: byte input that is not UTF-8,
// embedded NULs, origins, bases given as text, and the state overrides that URL Pattern uses
// to canonicalize one component at a time.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "exact_input.h"
#include "row_name.h"
#include "url/url.h"

namespace {

using ormel::test_support::row_name;
using ormel::url::parser_state;
using ormel::url::url;
using ormel::url::url_record;
using ormel::url::testing::exact_input;

std::optional<std::string> href_of(std::string_view input, std::string_view base = {}) {
    const exact_input in{input};
    const auto parsed = base.empty() ? url::parse(in.view()) : url::parse(in.view(), base);
    if (!parsed) return std::nullopt;
    return std::string(parsed->href());
}

// ---- byte input -----------------------------------------------------------------------------

struct bytes_case {
    const char* name;
    // A std::string and not a C string, because some rows carry a NUL in the middle and a C string
    // would end there.
    std::string input;
    // nullopt: the parse must fail.
    std::optional<std::string> href;
};

class byte_input : public ::testing::TestWithParam<bytes_case> {};

TEST_P(byte_input, parses_as_a_browser_would_after_decoding) {
    const auto& row = GetParam();
    EXPECT_EQ(href_of(row.input), row.href);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    url, byte_input,
    ::testing::Values(
        bytes_case{"invalid_byte_in_path_is_replacement", "http://a/\xFF", "http://a/%EF%BF%BD"},
        bytes_case{"truncated_sequence_in_query", "http://a/?\xE2\x82", "http://a/?%EF%BF%BD"},
        bytes_case{"surrogate_bytes_each_replaced", "http://a/#\xED\xA0\x80", "http://a/#%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        bytes_case{"overlong_slash_is_not_a_slash", "http://a/b\xC0\xAF..", "http://a/b%EF%BF%BD%EF%BF%BD.."},
        bytes_case{"invalid_byte_in_host_fails", "http://a\xFF/", std::nullopt},
        bytes_case{"invalid_byte_in_opaque_host_is_encoded", "sc://a\xFF/", "sc://a%EF%BF%BD/"},
        bytes_case{"embedded_nul_in_path_is_encoded", "http://a/b\0c"s, "http://a/b%00c"},
        bytes_case{"embedded_nul_in_host_fails", "http://a\0b/"s, std::nullopt},
        bytes_case{"leading_nul_trimmed", "\0http://a/"s, "http://a/"},
        bytes_case{"only_controls_fails", "\x01\x02 \t"s, std::nullopt},
        bytes_case{"empty_input_fails", "", std::nullopt}, bytes_case{"lone_scheme_letter_fails", "h", std::nullopt}),
    row_name);

// ---- bases ----------------------------------------------------------------------------------

TEST(url_parse, text_base_that_does_not_parse_fails_the_parse) {
    EXPECT_FALSE(url::parse("a", "not a url"));
    EXPECT_FALSE(url::parse("http://x/", "not a url")) << "an absolute input still needs a valid base";
}

TEST(url_parse, base_record_is_not_changed_by_relative_parses) {
    const auto base = url::parse("http://u:p@h:81/a/b/c?q#f");
    ASSERT_TRUE(base);
    for (const char* input : {"..", "?x", "#y", "/z", "//other/", "d"}) ASSERT_TRUE(url::parse(input, &*base));
    EXPECT_EQ(base->href(), "http://u:p@h:81/a/b/c?q#f");
}

TEST(url_parse, one_megabyte_path_is_kept_whole) {
    const std::string segment(1 << 20, 'a');
    const auto parsed = url::parse("https://h/" + segment + "/./../" + segment);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->pathname(), "/" + segment);
}

// ---- origins --------------------------------------------------------------------------------

struct origin_case {
    const char* name;
    const char* input;
    // The text "null" is how an opaque origin serializes; it doesn't stand for a failed parse.
    const char* origin;
};

class origin : public ::testing::TestWithParam<origin_case> {};

TEST_P(origin, serializes) {
    const auto parsed = url::parse(GetParam().input);
    ASSERT_TRUE(parsed) << GetParam().input;
    EXPECT_EQ(parsed->origin(), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    url, origin,
    ::testing::Values(origin_case{"https_default_port_dropped", "HTTPS://App.Example.com:443/x",
                                  "https://app.example.com"},
                      origin_case{"http_explicit_port_kept", "http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
                      origin_case{"ipv6_host", "http://[::1]:1/", "http://[::1]:1"},
                      origin_case{"credentials_not_in_origin", "wss://u:p@h/", "wss://h"},
                      origin_case{"ftp_is_a_tuple", "ftp://h/", "ftp://h"},
                      origin_case{"file_is_opaque", "file:///etc/hosts", "null"},
                      origin_case{"shell_scheme_is_opaque", "shell://localhost/index.html", "null"},
                      origin_case{"about_blank_is_opaque", "about:blank", "null"},
                      origin_case{"data_is_opaque", "data:text/html,x", "null"},
                      origin_case{"blob_of_https_takes_inner_origin", "blob:https://h:8443/id", "https://h:8443"},
                      origin_case{"blob_of_file_is_opaque", "blob:file:///x", "null"},
                      origin_case{"blob_of_nothing_is_opaque", "blob:", "null"}),
    row_name);

// ---- state overrides ------------------------------------------------------------------------

struct override_case {
    const char* name;
    const char* start;  // the record before, as a URL
    // The state in which parsing starts; it decides which component `input` is read as.
    parser_state state;
    const char* input;
    // Success doesn't imply a change: switching http to "sc:" succeeds but is ignored, because a
    // special scheme can't become a non-special one this way.
    bool succeeds;
    const char* href;  // the record after, serialized (unchanged on failure)
};

class state_override : public ::testing::TestWithParam<override_case> {};

TEST_P(state_override, changes_one_component) {
    const auto& row = GetParam();
    auto record = ormel::url::basic_parse(row.start);
    ASSERT_TRUE(record) << row.start;
    // A path is replaced, not extended, when a caller sets it.
    if (row.state == parser_state::path_start) record->path = std::vector<std::string>{};
    const exact_input in{row.input};
    const auto result = ormel::url::basic_parse_with_override(in.view(), *record, row.state);
    EXPECT_EQ(result.has_value(), row.succeeds);
    EXPECT_EQ(ormel::url::serialize(*record), row.href);
}

INSTANTIATE_TEST_SUITE_P(
    url, state_override,
    ::testing::Values(
        override_case{"scheme_between_special_ones", "http://h:443/", parser_state::scheme_start, "https:", true,
                      "https://h/"},
        override_case{"scheme_special_to_non_special_kept", "http://h/", parser_state::scheme_start, "sc:", true,
                      "http://h/"},
        override_case{"scheme_to_file_with_port_kept", "http://h:1/", parser_state::scheme_start, "file:", true,
                      "http://h:1/"},
        override_case{"scheme_invalid_fails", "http://h/", parser_state::scheme_start, "1x:", false, "http://h/"},
        override_case{"hostname_with_port_fails", "http://h/", parser_state::hostname, "x:1", false, "http://h/"},
        override_case{"hostname_stops_at_slash", "http://h/p", parser_state::hostname, "EXAMPLE.com/q", true,
                      "http://example.com/p"},
        override_case{"host_takes_port", "http://h/", parser_state::host, "x:8080", true, "http://x:8080/"},
        override_case{"host_empty_for_special_fails", "http://h/", parser_state::host, "", false, "http://h/"},
        override_case{"host_of_file_drops_localhost", "file://h/p", parser_state::host, "localhost", true, "file:///p"},
        override_case{"port_default_becomes_null", "https://h:1/", parser_state::port, "443", true, "https://h/"},
        override_case{"port_stops_at_non_digit", "http://h/", parser_state::port, "81abc", true, "http://h:81/"},
        override_case{"port_out_of_range_fails", "http://h/", parser_state::port, "65536", false, "http://h/"},
        override_case{"path_encodes_query_and_fragment_marks", "http://h/", parser_state::path_start, "a?b#c", true,
                      "http://h/a%3Fb%23c"},
        override_case{"path_resolves_dot_segments", "http://h/", parser_state::path_start, "a/../b/./c", true,
                      "http://h/b/c"},
        override_case{"query_encodes_hash", "http://h/?", parser_state::query, "a#b'", true, "http://h/?a%23b%27"},
        override_case{"fragment_appends_encoded", "http://h/#", parser_state::fragment, "a b", true,
                      "http://h/#a%20b"}),
    row_name);

TEST(state_override, query_on_a_record_without_query_starts_one) {
    url_record record;
    record.scheme = "sc";
    ASSERT_TRUE(ormel::url::basic_parse_with_override("x y", record, parser_state::query));
    EXPECT_EQ(record.query, "x%20y");
}

TEST(state_override, states_that_need_a_base_fail_without_one) {
    for (auto state : {parser_state::relative, parser_state::relative_slash, parser_state::no_scheme}) {
        url_record record;
        EXPECT_FALSE(ormel::url::basic_parse_with_override("x", record, state));
    }
}

}  // namespace
