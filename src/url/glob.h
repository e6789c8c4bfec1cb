#pragma once
// Glob matching over labels (window and web-view names).
//
// The rules are those of fnmatch(3) with no flags: the pattern matches the whole label,
// case-sensitively; `*` matches any run of characters (including none and including `/`), `?` any
// one character, `[...]` one character of a bracket expression (`!` or `^` first negates, `a-z`
// ranges, `[:alpha:]`-style classes in their ASCII meaning, `]` first is literal), and `\` makes
// the next character literal. A `[` without its closing `]` is a literal `[`. Unlike fnmatch, the
// result does not depend on the process locale: characters are UTF-8 code points, ranges compare
// code points, and bytes that are not valid UTF-8 match only themselves.

#include <string_view>

namespace ormel::url::glob {

/// Whether `label` as a whole matches the glob `pattern`.
[[nodiscard]] bool matches(std::string_view pattern, std::string_view label);

}  // namespace ormel::url::glob
