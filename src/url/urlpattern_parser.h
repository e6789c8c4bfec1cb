#pragma once
// The URL Pattern pattern parser: turns one component's pattern string into a part list, and the
// part list into the component's regular expression and its canonical pattern string.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern_error.h"

namespace ormel::url {

enum class part_type { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class part_modifier { none, optional, zero_or_more, one_or_more };

/// One part of a component pattern: fixed text, or a group with its name, prefix and suffix.
struct pattern_part {
    part_type type = part_type::fixed_text;
    std::string value;  // the fixed text, or the regexp of a regexp group
    part_modifier modifier = part_modifier::none;
    std::string name;
    std::string prefix;
    std::string suffix;

    friend bool operator==(const pattern_part&, const pattern_part&) = default;
};

/// How a component's pattern is read: the code point a segment wildcard stops at, the code point
/// that is an implicit group prefix, and whether matching ignores case.
struct component_options {
    std::string delimiter;
    std::string prefix;
    bool ignore_case = false;
};

[[nodiscard]] component_options default_options();
[[nodiscard]] component_options hostname_options();
[[nodiscard]] component_options pathname_options();

/// Canonicalizes the fixed text of a component; fails on text the component cannot hold.
using encoding_callback = std::expected<std::string, pattern_error> (*)(std::string_view);

/// Parses `input` into parts, passing fixed text, prefixes and suffixes through `encode`.
[[nodiscard]] std::expected<std::vector<pattern_part>, pattern_error> parse_pattern_string(
    std::string_view input, const component_options& options, encoding_callback encode);

/// The regular expression (ECMAScript syntax) of a part list, and the names of its groups in the
/// order of their captures.
struct regex_and_names {
    std::string regex;
    std::vector<std::string> names;
};

[[nodiscard]] regex_and_names generate_regex_and_names(const std::vector<pattern_part>& parts,
                                                       const component_options& options);

/// The canonical pattern string of a part list.
[[nodiscard]] std::string generate_pattern_string(const std::vector<pattern_part>& parts,
                                                  const component_options& options);

/// The regexp a segment wildcard stands for: anything up to the delimiter.
[[nodiscard]] std::string segment_wildcard_regexp(const component_options& options);

/// Escapes the characters that are special in a regular expression.
[[nodiscard]] std::string escape_regexp_string(std::string_view input);

/// Escapes the characters that are special in a pattern string.
[[nodiscard]] std::string escape_pattern_string(std::string_view input);

}  // namespace ormel::url
