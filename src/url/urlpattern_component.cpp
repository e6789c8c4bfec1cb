#include "urlpattern_component.h"

#include <array>

namespace ormel::url {
namespace {

// Hand-written regexp groups may hold named groups of their own ("(?<x>a)"), which capture too;
// they come after the enclosing group's capture, so later groups move up by that many. Unnamed
// capturing groups never reach here: the tokenizer refuses them inside a regexp group.
[[nodiscard]] std::size_t inner_captures(std::string_view regexp) {
    std::size_t count = 0;
    regex::scan_capture_groups(regexp, [&](std::string_view) { ++count; });
    return count;
}

}  // namespace

std::expected<pattern_component, pattern_error> compile_component(std::string_view input, encoding_callback encode,
                                                                  const component_options& options,
                                                                  const regex::engine& engine) {
    auto parts = parse_pattern_string(input, options, encode);
    if (!parts) return std::unexpected(parts.error());
    auto generated = generate_regex_and_names(*parts, options);
    auto compiled = engine.compile(generated.regex, regex::regex_flags{options.ignore_case});
    if (!compiled) {
        return std::unexpected(pattern_error{"invalid regular expression in pattern: " + compiled.error().message});
    }
    pattern_component component;
    std::size_t capture = 0;
    for (const auto& part : *parts) {
        if (part.type == part_type::fixed_text) continue;
        component.group_captures.push_back(capture);
        capture += 1 + (part.type == part_type::regexp ? inner_captures(part.value) : 0);
    }
    if ((*compiled)->capture_count() != capture)
        return std::unexpected(pattern_error{"regexp groups of the pattern could not be numbered"});
    component.pattern_string = generate_pattern_string(*parts, options);
    component.regex = std::shared_ptr<const regex::compiled_regex>(std::move(*compiled));
    component.group_names = std::move(generated.names);
    for (const auto& part : *parts) component.has_regexp_groups |= part.type == part_type::regexp;
    return component;
}

bool matches_special_scheme(const pattern_component& protocol) {
    static constexpr std::array<std::string_view, 6> special = {"ftp", "file", "http", "https", "ws", "wss"};
    for (const auto scheme : special) {
        // A match that runs out of its work limit counts as no match here.
        const auto result = protocol.regex->match(scheme);
        if (result && result->has_value()) return true;
    }
    return false;
}

}  // namespace ormel::url
