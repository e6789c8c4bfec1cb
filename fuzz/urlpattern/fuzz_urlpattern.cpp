// Input layout: one mode byte, then the pattern text, a newline, and the input text.
// Mode bit 0: ignore case; bit 1: the pattern is one component of an init (bits 2-4 pick which)
// rather than a whole pattern string; bit 5: the string pattern gets a base URL.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/glob.h"
#include "url/regex_engine.h"
#include "url/url.h"
#include "url/urlpattern.h"
#include "url/urlpattern_parser.h"

namespace {

using ormel::url::url_component;
using ormel::url::url_pattern;
using ormel::url::url_pattern_init;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

std::expected<std::string, ormel::url::pattern_error> identity(std::string_view text) { return std::string(text); }

// Whether `regex` matches `probe` (nullopt: the engine gave up within its work limit).
std::optional<bool> matches(const ormel::url::regex::compiled_regex& regex, std::string_view probe) {
    const auto match = regex.match(probe);
    if (!match) return std::nullopt;
    return match->has_value();
}

// Texts to try two patterns of the same component on: what the fuzzer gave, and texts the part
// list itself spells out (all of it, and all of it but one part), with and without a leading
// delimiter.
std::vector<std::string> probes(std::string_view text, std::string_view canonical, std::string_view input,
                                const std::vector<ormel::url::pattern_part>& parts) {
    std::vector<std::string> out{std::string(), std::string(text), std::string(canonical), std::string(input)};
    const std::size_t spelled = parts.size() < 8 ? parts.size() : 8;
    for (std::size_t skip = 0; skip <= spelled; ++skip) {
        std::string joined;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i == skip) continue;
            joined += parts[i].prefix;
            joined += parts[i].value;
            joined += parts[i].suffix;
        }
        out.push_back(joined);
        out.push_back("/" + joined);
    }
    return out;
}

// The canonical pattern string is a pattern of its own. What the standard keeps stable is the
// string itself (read back and written again, it is the same string) and what the pattern
// matches; the part list may differ (`a{}?b` reads as the fixed parts "a" and "b", its canonical
// `ab` as the one fixed part "ab").
void check_round_trip(std::string_view text, std::string_view input) {
    const auto options = ormel::url::pathname_options();
    const auto parts = ormel::url::parse_pattern_string(text, options, identity);
    if (!parts) return;
    const auto canonical = ormel::url::generate_pattern_string(*parts, options);
    const auto again = ormel::url::parse_pattern_string(canonical, options, identity);
    require(again.has_value());
    require(ormel::url::generate_pattern_string(*again, options) == canonical);

    const auto first = ormel::url::generate_regex_and_names(*parts, options);
    const auto second = ormel::url::generate_regex_and_names(*again, options);
    require(first.names == second.names);
    const auto& engine = ormel::url::regex::default_engine();
    const auto first_regex = engine.compile(first.regex, {options.ignore_case});
    const auto second_regex = engine.compile(second.regex, {options.ignore_case});
    require(first_regex.has_value() == second_regex.has_value());
    if (!first_regex) return;
    for (const auto& probe : probes(text, canonical, input, *parts)) {
        const auto a = matches(**first_regex, probe);
        const auto b = matches(**second_regex, probe);
        if (a && b) require(*a == *b);
    }
}

void exercise(const url_pattern& pattern, std::string_view input) {
    for (const auto component : ormel::url::url_components) (void)pattern.component_pattern(component);
    (void)pattern.has_regexp_groups();
    (void)pattern.test(input);
    (void)pattern.test(input, std::string_view("https://example.com/a/b?q#h"));
    url_pattern_init init;
    init.pathname = std::string(input);
    init.hostname = std::string(input);
    (void)pattern.exec(init);
    init.base_url = std::string(input);
    (void)pattern.exec(init);
    if (const auto parsed = ormel::url::url::parse(input)) {
        const auto by_url = pattern.test(*parsed);
        const auto by_string = pattern.test(parsed->href());
        // A parsed URL and its own serialization are the same input.
        if (by_url && by_string) require(*by_url == *by_string);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::uint8_t mode = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto newline = text.find('\n');
    const std::string_view pattern_text = text.substr(0, newline);
    const std::string_view input_text =
        newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

    ormel::url::url_pattern_options options;
    options.ignore_case = (mode & 1) != 0;
    std::expected<url_pattern, ormel::url::pattern_error> pattern = std::unexpected(ormel::url::pattern_error{});
    if ((mode & 2) != 0) {
        url_pattern_init init;
        init[ormel::url::url_components[(mode >> 2) & 7]] = std::string(pattern_text);
        pattern = url_pattern::create(init, options);
    } else if ((mode & 32) != 0) {
        pattern = url_pattern::create(pattern_text, std::string_view("https://example.com/base/"), options);
    } else {
        pattern = url_pattern::create(pattern_text, std::nullopt, options);
    }
    if (pattern) {
        exercise(*pattern, input_text);
        // Copies share the compiled expressions and must match the same way.
        const url_pattern copy = *pattern;
        require(copy.test(input_text, std::string_view("https://example.com/")).has_value() ==
                pattern->test(input_text, std::string_view("https://example.com/")).has_value());
    }
    check_round_trip(pattern_text, input_text);

    if (const auto compiled = ormel::url::regex::default_engine().compile(pattern_text, {options.ignore_case})) {
        const auto match = (*compiled)->match(input_text);
        if (match && match->has_value()) require((*match)->size() == (*compiled)->capture_count());
    }
    (void)ormel::url::glob::matches(pattern_text, input_text);
    return 0;
}
