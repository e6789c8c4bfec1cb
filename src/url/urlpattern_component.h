#pragma once
// One compiled URL Pattern component: its canonical pattern string, its regular expression and
// the names of its groups.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "regex_engine.h"
#include "urlpattern_error.h"
#include "urlpattern_parser.h"

namespace ormel::url {

struct pattern_component {
    std::string pattern_string;
    std::shared_ptr<const regex::compiled_regex> regex;
    std::vector<std::string> group_names;     // one per group of the pattern, in order
    std::vector<std::size_t> group_captures;  // the capture index (from 0) of each group
    bool has_regexp_groups = false;
};

/// Parses and compiles one component's pattern string.
[[nodiscard]] std::expected<pattern_component, pattern_error> compile_component(std::string_view input,
                                                                                encoding_callback encode,
                                                                                const component_options& options,
                                                                                const regex::engine& engine);

/// Whether a protocol component matches any special scheme ("http", "file", ...): such patterns
/// get hierarchical pathnames and an authority.
[[nodiscard]] bool matches_special_scheme(const pattern_component& protocol);

}  // namespace ormel::url
