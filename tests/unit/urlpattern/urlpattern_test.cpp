/*
 * Checks URL patterns from the bottom up: splitting a pattern into tokens, turning parsed parts
 * back into a canonical string, and matching whole URLs or single components. The tokenizer and
 * round-trip suites call the parsing functions directly, while the later tests go through create
 * and then test or exec. Those two return an outer layer for errors and an inner answer, so the
 * tests check that a result exists before they read it. The last tests cover the engine passed to
 * create and copies of one pattern used by several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "row_name.h"
#include "url/regex_engine_icu.h"
#include "url/url.h"
#include "url/urlpattern.h"
#include "url/urlpattern_parser.h"
#include "url/urlpattern_tokenizer.h"

namespace {

using ormel::test_support::row_name;
using ormel::url::pattern_token_type;
using ormel::url::tokenize_policy;
using ormel::url::url_component;
using ormel::url::url_pattern;
using ormel::url::url_pattern_init;

// Only the pathname is set, so the outcome of a test that uses this for both pattern and input
// turns on the pathname alone.
url_pattern_init with_pathname(std::string pathname) {
    url_pattern_init init;
    init.pathname = std::move(pathname);
    return init;
}

// --- tokenizer -------------------------------------------------------------------------------

struct token_case {
    // Rows leave out the closing end token, which the test checks separately for all of them.
    std::string_view name;
    std::string_view input;
    std::vector<std::pair<pattern_token_type, std::string>> tokens;  // without the end token
};

using ormel::test_support::PrintTo;

using enum pattern_token_type;
const token_case token_cases[] = {
    {"plain_text", "ab", {{character, "a"}, {character, "b"}}},
    {"named_group", "/:id", {{character, "/"}, {name, "id"}}},
    {"name_stops_at_non_identifier", ":a-b", {{name, "a"}, {character, "-"}, {character, "b"}}},
    {"unicode_name", ":caf\xC3\xA9", {{name, "caf\xC3\xA9"}}},
    {"regexp_without_parentheses", "(\\d+)", {{regexp, "\\d+"}}},
    {"regexp_with_non_capturing_group", "(a(?:b))", {{regexp, "a(?:b)"}}},
    {"escaped_character", "\\:", {{escaped_character, ":"}}},
    {"modifiers_and_braces",
     "{a}?*+",
     {{open, "{"}, {character, "a"}, {close, "}"}, {other_modifier, "?"}, {asterisk, "*"}, {other_modifier, "+"}}},
};

class pattern_tokenizer : public testing::TestWithParam<token_case> {};

// Token values carry the text without its markers: a name loses its colon, a regexp its outer
// parentheses and an escaped character its backslash.
TEST_P(pattern_tokenizer, splits_into_tokens) {
    const auto& c = GetParam();
    const auto tokens = ormel::url::tokenize(c.input, tokenize_policy::strict);
    ASSERT_TRUE(tokens.has_value()) << tokens.error().message;
    // The extra one is the end token. This has to be an assertion that stops the test, because the
    // loop below indexes the token list by the row's length.
    ASSERT_EQ(tokens->size(), c.tokens.size() + 1);
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
        EXPECT_EQ((*tokens)[i].type, c.tokens[i].first) << "token " << i;
        EXPECT_EQ((*tokens)[i].value, c.tokens[i].second) << "token " << i;
    }
    EXPECT_EQ(tokens->back().type, end);
    // The index counts bytes and not characters. For the row with the accented name, the input is
    // five characters but six bytes, and the end token must be at 6.
    EXPECT_EQ(tokens->back().index, c.input.size());
}

INSTANTIATE_TEST_SUITE_P(table, pattern_tokenizer, testing::ValuesIn(token_cases), row_name);

struct bad_token_case {
    std::string_view name;
    std::string_view input;
};

constexpr bad_token_case bad_token_cases[] = {
    {"trailing_backslash", "a\\"},
    {"colon_without_name", "/:"},
    {"regexp_non_ascii", "(caf\xC3\xA9)"},
    {"regexp_starting_with_question_mark", "(?:a)"},
    {"regexp_capturing_group_inside", "(a(b))"},
    {"regexp_unterminated", "(abc"},
    {"regexp_empty", "()"},
    {"regexp_trailing_backslash", "(a\\"},
};

class pattern_tokenizer_errors : public testing::TestWithParam<bad_token_case> {};

// The same malformed input goes through both policies. Strict returns an error, while lenient
// always returns a list here, with the bad spot marked and the end token still in last place.
TEST_P(pattern_tokenizer_errors, strict_fails_and_lenient_marks_invalid) {
    const auto& c = GetParam();
    EXPECT_FALSE(ormel::url::tokenize(c.input, tokenize_policy::strict).has_value());
    const auto lenient = ormel::url::tokenize(c.input, tokenize_policy::lenient);
    ASSERT_TRUE(lenient.has_value());
    bool invalid = false;
    // Any invalid token is enough, so the test leaves open where the mark falls and how many there
    // are.
    for (const auto& token : *lenient) invalid |= token.type == invalid_character;
    EXPECT_TRUE(invalid);
    EXPECT_EQ(lenient->back().type, end);
}

INSTANTIATE_TEST_SUITE_P(table, pattern_tokenizer_errors, testing::ValuesIn(bad_token_cases), row_name);

// --- canonical pattern strings ---------------------------------------------------------------

struct round_trip_case {
    std::string_view name;
    std::string_view input;
};

constexpr round_trip_case round_trip_cases[] = {
    {"named_segments", "/users/:id/posts/:post"},
    {"optional_group", "/a{/b}?"},
    {"repeated_named", "/:path+"},
    {"regexp_group", "/(\\d+)"},
    {"name_followed_by_name_chars", "{:a}b"},
    {"escaped_specials", "/a\\:b\\*c"},
    {"wildcards", "/*/x*"},
    {"prefix_and_suffix", "{a:b(x)c}*"},
    {"name_then_numbered_regexp", ":a(x)(y)"},
};

class pattern_round_trip : public testing::TestWithParam<round_trip_case> {};

// A component's canonical pattern string is itself a pattern: reading it back must give the same
// parts, or the pattern a caller sees is not the one that matches.
TEST_P(pattern_round_trip, canonical_string_parses_to_same_parts) {
    const auto options = ormel::url::pathname_options();
    // Parsing takes a callback that encodes the literal text. This one hands the text back
    // unchanged, so a difference between the two parses can come only from writing or reading the
    // pattern string.
    const auto identity = [](std::string_view s) -> std::expected<std::string, ormel::url::pattern_error> {
        return std::string(s);
    };
    const auto parts = ormel::url::parse_pattern_string(GetParam().input, options, identity);
    ASSERT_TRUE(parts.has_value()) << parts.error().message;
    // The generator has to keep braces wherever dropping them would change the meaning. Written
    // without them, "{:a}b" would become ":ab" and read back as one group named "ab".
    const auto canonical = ormel::url::generate_pattern_string(*parts, options);
    const auto again = ormel::url::parse_pattern_string(canonical, options, identity);
    ASSERT_TRUE(again.has_value()) << canonical << ": " << again.error().message;
    EXPECT_EQ(*again, *parts) << "canonical form " << canonical;
    // Generating again from the parts just read must give the same string, so the canonical form
    // is stable after one pass.
    EXPECT_EQ(ormel::url::generate_pattern_string(*again, options), canonical);
}

INSTANTIATE_TEST_SUITE_P(table, pattern_round_trip, testing::ValuesIn(round_trip_cases), row_name);

// --- matching caller addresses, as call authorization uses it --------------------------------

struct origin_case {
    std::string_view name;
    std::string_view pattern;
    std::string_view caller;
    bool expected;
};

constexpr origin_case origin_cases[] = {
    {"hosted_app_any_path", "https://app.ormelcoaching.com/*", "https://app.ormelcoaching.com/coach/42?tab=1", true},
    {"hosted_app_http_refused", "https://app.ormelcoaching.com/*", "http://app.ormelcoaching.com/", false},
    {"hosted_app_other_port_refused", "https://app.ormelcoaching.com/*", "https://app.ormelcoaching.com:8443/", false},
    {"hosted_app_default_port_written_out", "https://app.ormelcoaching.com:443/*", "https://app.ormelcoaching.com/",
     true},
    {"lookalike_host_refused", "https://app.ormelcoaching.com/*", "https://app.ormelcoaching.com.evil.test/", false},
    {"subdomain_wildcard", "https://*.ormelcoaching.com/*", "https://app.ormelcoaching.com/", true},
    {"subdomain_wildcard_not_bare_domain", "https://*.ormelcoaching.com/*", "https://ormelcoaching.com/", false},
    {"subdomain_wildcard_not_in_query", "https://*.ormelcoaching.com/*", "https://evil.test/?.ormelcoaching.com",
     false},
    {"credentials_do_not_widen_host", "https://app.ormelcoaching.com/*", "https://app.ormelcoaching.com@evil.test/",
     false},
    {"host_case_folded_by_parser", "https://app.ormelcoaching.com/*", "https://APP.OrmelCoaching.com/", true},
    {"idn_host_in_punycode", "https://caf\xC3\xA9.test/*", "https://xn--caf-dma.test/x", true},
    {"shell_scheme_opaque", "shell://localhost/*", "shell://localhost/index.html", true},
    {"not_a_url_is_no_match", "https://*", "not a url", false},
};

class caller_patterns : public testing::TestWithParam<origin_case> {};

// Matching works on parsed components and not on raw text. In the credentials row the part before
// the at sign is a username, so the host is what follows it and the row is refused. Port 443 is
// the default for https, so writing it in the pattern still matches a caller that leaves it out.
TEST_P(caller_patterns, match_caller_urls) {
    const auto& c = GetParam();
    const auto pattern = url_pattern::create(c.pattern);
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    const auto by_string = pattern->test(c.caller);
    // Text that is not a URL must come back as a plain false, so an error here fails even the row
    // that expects no match.
    ASSERT_TRUE(by_string.has_value()) << by_string.error().message;
    EXPECT_EQ(*by_string, c.expected);
    // The parsed-URL entry point must agree with the string one.
    if (const auto parsed = ormel::url::url::parse(c.caller)) {
        // This branch runs only when the caller parses, so the row that is not a URL is checked
        // through the string overload alone.
        const auto by_url = pattern->test(*parsed);
        ASSERT_TRUE(by_url.has_value());
        EXPECT_EQ(*by_url, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(table, caller_patterns, testing::ValuesIn(origin_cases), row_name);

// --- API behaviour ---------------------------------------------------------------------------

TEST(url_pattern, exec_reports_named_groups_and_unset_optional_ones) {
    // The question mark covers ":tab" together with the slash before it, so "/users/7" matches
    // although it has neither.
    const auto pattern = url_pattern::create("https://:sub.example.com/users/:id/:tab?");
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    const auto match = pattern->exec("https://app.example.com/users/7");
    ASSERT_TRUE(match.has_value() && match->has_value());
    const auto& result = **match;
    // The size is asserted first because the next lines read the first group by index.
    ASSERT_EQ(result[url_component::hostname].groups.size(), 1U);
    EXPECT_EQ(result[url_component::hostname].groups[0].first, "sub");
    EXPECT_EQ(result[url_component::hostname].groups[0].second, "app");
    const auto& path = result[url_component::pathname];
    EXPECT_EQ(path.input, "/users/7");
    ASSERT_EQ(path.groups.size(), 2U);
    EXPECT_EQ(path.groups[0], (std::pair<std::string, std::optional<std::string>>{"id", "7"}));
    // An optional group that took no part is still listed under its name with an empty value, so
    // callers can tell it from a name the pattern does not have.
    EXPECT_EQ(path.groups[1], (std::pair<std::string, std::optional<std::string>>{"tab", std::nullopt}));
    ASSERT_EQ(result.inputs.size(), 1U);
    // Each input is stored as one of several types, and std::get throws if the entry is not the
    // string that was passed in.
    EXPECT_EQ(std::get<std::string>(result.inputs[0]), "https://app.example.com/users/7");
}

TEST(url_pattern, groups_after_a_regexp_with_its_own_named_group_keep_their_values) {
    // The regexp part contains a capturing group of its own, so the compiled expression has three
    // captures while the pattern has two groups. Pairing captures with groups simply by position
    // would give "after" the inner "a" instead of "z".
    const auto pattern = url_pattern::create(with_pathname("/((?<x>a)b)/:after"));
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    const auto match = pattern->exec(with_pathname("/ab/z"));
    ASSERT_TRUE(match.has_value() && match->has_value());
    const auto& groups = (**match)[url_component::pathname].groups;
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].second, "ab");
    EXPECT_EQ(groups[1].first, "after");
    EXPECT_EQ(groups[1].second, "z");
}

TEST(url_pattern, a_runaway_match_is_an_error_not_a_non_match) {
    // A deny rule that cannot be evaluated must not read as "does not apply".
    const auto pattern = url_pattern::create(with_pathname("/((?:a+)+b)"));
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    // None of the 64 letters is followed by a "b", so the nested repetition has a huge number of
    // ways to fail and the engine stops at its limit. That has to appear as an error in the outer
    // layer.
    const auto result = pattern->test(with_pathname("/" + std::string(64, 'a') + "c"));
    EXPECT_FALSE(result.has_value());
}

TEST(url_pattern, relative_pattern_needs_a_base) {
    // Without a base there is nothing to supply the protocol and host, so creation fails. The call
    // below takes both from its second argument.
    EXPECT_FALSE(url_pattern::create("/users/:id").has_value());
    const auto pattern = url_pattern::create("/users/:id", "https://example.com");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ(pattern->component_pattern(url_component::hostname), "example.com");
    // Comparing the whole result with true passes only if it holds a value and that value is true,
    // so an error fails as well.
    EXPECT_EQ(pattern->test("https://example.com/users/3"), true);
}

TEST(url_pattern, reports_hand_written_regexp_groups) {
    // Names and the plain wildcard also match through generated expressions, but only an
    // expression written in parentheses counts here.
    EXPECT_FALSE(url_pattern::create(with_pathname("/:id/*"))->has_regexp_groups());
    EXPECT_TRUE(url_pattern::create(with_pathname("/:id(\\d+)"))->has_regexp_groups());
}

TEST(url_pattern, ill_formed_utf8_neither_crashes_nor_matches_what_it_should_not) {
    const auto pattern = url_pattern::create(with_pathname("/caf\xFF"));
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    // The stray byte must stay part of the comparison: the same byte matches, and the path without
    // it does not. Inside a regexp group the pattern is refused instead, since the tokenizer
    // accepts only ASCII there.
    EXPECT_EQ(pattern->test(with_pathname("/caf\xFF")), true);
    EXPECT_EQ(pattern->test(with_pathname("/caf")), false);
    EXPECT_FALSE(url_pattern::create(with_pathname("/(\xFF)")).has_value());
}

// The engine is a parameter: construction compiles through the engine it is given.
class counting_engine final : public ormel::url::regex::engine {
public:
    // The counter is mutable because compile is const in the interface, and atomic so that
    // concurrent calls to that const method do not race on it.
    mutable std::atomic<int> compiled{0};
    [[nodiscard]] std::expected<std::unique_ptr<const ormel::url::regex::compiled_regex>,
                                ormel::url::regex::regex_error>
    compile(std::string_view pattern, ormel::url::regex::regex_flags flags) const override {
        ++compiled;
        // The real engine does the work, so patterns built through this class match as usual.
        return m_inner.compile(pattern, flags);
    }

private:
    ormel::url::regex::icu_engine m_inner;
};

TEST(url_pattern, compiles_every_component_with_the_given_engine) {
    const counting_engine engine;
    const auto pattern = url_pattern::create(with_pathname("/a"), {}, engine);
    ASSERT_TRUE(pattern.has_value());
    // Only the pathname was given, yet the count is eight: each URL component is compiled once,
    // including those left unset.
    EXPECT_EQ(engine.compiled.load(), 8);
}

TEST(url_pattern, copies_match_from_many_threads_at_once) {
    const auto pattern = url_pattern::create("https://*.example.com/users/:id(\\d+)");
    ASSERT_TRUE(pattern.has_value());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Every thread owns a copy of the same pattern, so whatever the copies share is used by
        // four threads at once. The counter is captured by reference and has to outlive the
        // threads.
        threads.emplace_back([copy = *pattern, t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                // The ranges do not overlap: thread 0 uses 0 to 199 and thread 3 uses 3000 to
                // 3199. A value that leaked in from another thread would therefore show up as a
                // wrong id.
                const std::string id = std::to_string(t * 1000 + i);
                const auto match = copy.exec("https://a.example.com/users/" + id);
                // The order of the conditions matters, because each one guards the access in the
                // next: first the error, then the missing match, then the group.
                if (!match || !match->has_value() || (**match)[url_component::pathname].groups[0].second != id) {
                    ++wrong;
                }
            }
        });
    }
    // All threads are joined before the counter is read, so the total is final, and a thread that
    // is still joinable when destroyed would end the program.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
