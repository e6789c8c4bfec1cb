// Hosts: the kinds the host parser tells apart, the numeric forms of IPv4 and IPv6 at their
// limits, and domain to ASCII in its strict form, which no page-facing parse uses.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "exact_input.h"
#include "row_name.h"
#include "url/url.h"

namespace {

using ormel::test_support::row_name;
using ormel::url::host_kind;
using ormel::url::testing::exact_input;

// One call of the host parser and its expected outcome. `input` is the bare host text, with the
// square brackets kept for IPv6.
struct host_case {
    const char* name;
    std::string input;
    // Selects the rules for hosts of non-special schemes. The same empty input fails when this is
    // false and gives `host_kind::empty` when it is true, so neither outcome can be tested without
    // the flag.
    bool is_opaque;
    std::optional<host_kind> kind;  // nullopt: failure
    const char* serialized;
};

class parse_host : public ::testing::TestWithParam<host_case> {};

TEST_P(parse_host, gives_kind_and_serialization) {
    const auto& row = GetParam();
    const exact_input in{row.input};
    const auto parsed = ormel::url::parse_host(in.view(), row.is_opaque);
    if (!row.kind) {
        EXPECT_FALSE(parsed) << "parsed as " << parsed->serialized;
        return;
    }
    ASSERT_TRUE(parsed) << parsed.error().reason;
    EXPECT_EQ(parsed->kind, *row.kind);
    EXPECT_EQ(parsed->serialized, row.serialized);
}

INSTANTIATE_TEST_SUITE_P(
    url, parse_host,
    ::testing::Values(
        host_case{"domain_lowered", "App.Example.COM", false, host_kind::domain, "app.example.com"},
        host_case{"domain_percent_decoded", "a%2Eb", false, host_kind::domain, "a.b"},
        host_case{"domain_idna",
                  "B\xC3\xBC"
                  "cher.de",
                  false, host_kind::domain, "xn--bcher-kva.de"},
        host_case{"domain_ideographic_full_stop",
                  "a\xE3\x80\x82"
                  "b",
                  false, host_kind::domain, "a.b"},
        host_case{"domain_forbidden_code_point", "a<b", false, std::nullopt, ""},
        host_case{"domain_percent_encoded_forbidden", "a%20b", false, std::nullopt, ""},
        host_case{"domain_empty_fails", "", false, std::nullopt, ""},
        host_case{"ipv4_decimal_max", "4294967295", false, host_kind::ipv4, "255.255.255.255"},
        host_case{"ipv4_decimal_over_max", "4294967296", false, std::nullopt, ""},
        host_case{"ipv4_long_digit_run", "99999999999999999999999999", false, std::nullopt, ""},
        host_case{"ipv4_long_zero_padded_hex", "0x000000000000000000000000000001", false, host_kind::ipv4, "0.0.0.1"},
        host_case{"ipv4_mixed_radix", "0x7f.00.0.1", false, host_kind::ipv4, "127.0.0.1"},
        host_case{"ipv4_two_parts", "1.65535", false, host_kind::ipv4, "1.0.255.255"},
        host_case{"ipv4_trailing_dot", "1.2.3.4.", false, host_kind::ipv4, "1.2.3.4"},
        host_case{"ipv4_part_over_255", "256.1.1.1", false, std::nullopt, ""},
        host_case{"ipv4_five_parts", "1.2.3.4.5", false, std::nullopt, ""},
        host_case{"ipv4_bare_hex_prefix", "0x", false, host_kind::ipv4, "0.0.0.0"},
        host_case{"ends_in_number_but_not_ipv4", "a.1", false, std::nullopt, ""},
        host_case{"ends_in_non_number", "1.a", false, host_kind::domain, "1.a"},
        host_case{"ipv6_compresses_longest_run", "[1:0:0:2:0:0:0:3]", false, host_kind::ipv6, "[1:0:0:2::3]"},
        host_case{"ipv6_first_of_equal_runs", "[1:0:0:2:0:0:3:4]", false, host_kind::ipv6, "[1::2:0:0:3:4]"},
        host_case{"ipv6_single_zero_not_compressed", "[1:0:2:3:4:5:6:7]", false, host_kind::ipv6, "[1:0:2:3:4:5:6:7]"},
        host_case{"ipv6_all_zero", "[0:0:0:0:0:0:0:0]", false, host_kind::ipv6, "[::]"},
        host_case{"ipv6_lowercase_no_leading_zeros", "[ABCD:00EF::]", false, host_kind::ipv6, "[abcd:ef::]"},
        host_case{"ipv6_embedded_ipv4", "[::ffff:1.2.3.4]", false, host_kind::ipv6, "[::ffff:102:304]"},
        host_case{"ipv6_embedded_ipv4_leading_zero", "[::1.2.3.04]", false, std::nullopt, ""},
        host_case{"ipv6_nine_pieces", "[1:2:3:4:5:6:7:8:9]", false, std::nullopt, ""},
        host_case{"ipv6_two_compressions", "[1::2::3]", false, std::nullopt, ""},
        host_case{"ipv6_unclosed", "[::1", false, std::nullopt, ""},
        host_case{"ipv6_lone_bracket", "[", false, std::nullopt, ""},
        host_case{"ipv6_in_opaque_host", "[::1]", true, host_kind::ipv6, "[::1]"},
        host_case{"opaque_keeps_case_and_encodes", "Ab\xC3\xA9", true, host_kind::opaque, "Ab%C3%A9"},
        host_case{"opaque_empty", "", true, host_kind::empty, ""},
        host_case{"opaque_forbidden", "a b", true, std::nullopt, ""},
        host_case{"opaque_percent_kept", "a%zz", true, host_kind::opaque, "a%zz"}),
    row_name);

// One domain converted twice, with the result expected in each mode; nullopt means that the
// conversion is refused.
struct ascii_case {
    const char* name;
    std::string domain;
    std::optional<std::string> lenient;
    std::optional<std::string> strict;
};

class domain_to_ascii : public ::testing::TestWithParam<ascii_case> {};

TEST_P(domain_to_ascii, lenient_and_strict) {
    const auto& row = GetParam();
    const auto lenient = ormel::url::domain_to_ascii(row.domain, false);
    const auto strict = ormel::url::domain_to_ascii(row.domain, true);
    EXPECT_EQ(lenient ? std::optional(*lenient) : std::nullopt, row.lenient);
    EXPECT_EQ(strict ? std::optional(*strict) : std::nullopt, row.strict);
}

INSTANTIATE_TEST_SUITE_P(url, domain_to_ascii,
                         ::testing::Values(ascii_case{"plain", "Example.COM", "example.com", "example.com"},
                                           ascii_case{"unicode", "fa\xC3\x9F.de", "xn--fa-hia.de", "xn--fa-hia.de"},
                                           ascii_case{"empty_label", "a..b", "a..b", std::nullopt},
                                           ascii_case{"leading_hyphen", "-x.y", "-x.y", std::nullopt},
                                           ascii_case{"underscore_outside_std3", "x_y.z", "x_y.z", std::nullopt},
                                           ascii_case{"label_over_63", std::string(64, 'a'), std::string(64, 'a'),
                                                      std::nullopt},
                                           ascii_case{"zero_width_joiner_refused",
                                                      "a\xE2\x80\x8D"
                                                      "b",
                                                      std::nullopt, std::nullopt},
                                           ascii_case{"empty", "", std::nullopt, std::nullopt}),
                         row_name);

}  // namespace
