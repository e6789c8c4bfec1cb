#pragma once
// The ICU implementation of the regular-expression engine.
//
// ICU's own pattern syntax differs from ECMAScript's in ways that change results (\d, \w, \s and
// \b are Unicode-wide in ICU and ASCII in ECMAScript; ICU accepts escapes such as \h or (?R)-like
// constructs that ECMAScript rejects), so every pattern is first checked against the ECMAScript
// grammar and rewritten into an ICU pattern with the same meaning.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regex_engine.h"

namespace ormel::url::regex {

/// An ECMAScript pattern rewritten for ICU.
struct icu_translation {
    std::string pattern;  // ASCII ICU pattern text
    std::size_t capture_count = 0;

    /// Capture groups under a quantifier that allows zero repetitions, as ranges of capture
    /// indices (from 0, inclusive: the group and the groups inside it). ECMAScript refuses such a
    /// repetition when it matches the empty string, which leaves the groups unset; ICU takes the
    /// empty repetition. When the first group of a range captured "", the whole range is unset.
    std::vector<std::pair<std::size_t, std::size_t>> unset_when_empty;
};

/// Checks `pattern` against the ECMAScript grammar with the "v" flag and rewrites it into an ICU
/// pattern that matches the same strings. Nesting deeper than a fixed bound is refused.
[[nodiscard]] std::expected<icu_translation, regex_error> translate_to_icu(std::string_view pattern);

/// Limits on what one match may spend.
struct icu_limits {
    /// ICU's time limit, in its units of match steps (one unit runs for roughly half a
    /// millisecond here; 50 bounds a runaway match to about 25 ms); 0 is no limit.
    std::int32_t step_limit = 50;
    /// The most memory, in bytes, the backtracking stack may take.
    std::int32_t stack_limit = 1 << 20;
};

/// The ICU engine with the given limits.
class icu_engine final : public engine {
public:
    explicit icu_engine(icu_limits limits = {}) : m_limits(limits) {}

    [[nodiscard]] std::expected<std::unique_ptr<const compiled_regex>, regex_error> compile(
        std::string_view pattern, regex_flags flags) const override;

private:
    icu_limits m_limits;
};

}  // namespace ormel::url::regex
