#pragma once
// The regular-expression engine behind URL Pattern, as a small interface so that the engine can
// be swapped. Patterns are written in ECMAScript syntax with the Unicode-sets ("v") flag, which is
// what URL Pattern components compile to; an engine either implements exactly that syntax or
// rejects the pattern.
//
// The default engine is ICU's regex package: ICU is already the URL library's dependency (for
// IDNA), its set syntax has the nested classes, intersection and subtraction of the "v" flag, and
// it bounds the work of one match (a step limit and a backtracking-stack limit), so a pathological
// pattern costs a bounded time and reports itself instead of hanging the caller.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormel::url::regex {

/// Why a pattern did not compile or a match did not finish.
struct regex_error {
    enum class kind { syntax, limit_exceeded, engine };
    kind what = kind::syntax;
    std::string message;
};

/// The flags URL Pattern uses.
struct regex_flags {
    bool ignore_case = false;
};

/// The capture groups of a successful match, numbered from 1: entry i is group i + 1, or empty
/// when that group did not take part in the match. Views point into the matched input.
using captures = std::vector<std::optional<std::string_view>>;

/// A compiled pattern. Matching is const and safe from several threads at once.
class compiled_regex {
public:
    virtual ~compiled_regex() = default;

    /// Whether the whole of `input` (UTF-8) matches, with the captures when it does. Fails only
    /// when the engine's work limit is reached or the engine itself fails.
    [[nodiscard]] virtual std::expected<std::optional<captures>, regex_error> match(std::string_view input) const = 0;

    /// The number of capture groups of the pattern.
    [[nodiscard]] virtual std::size_t capture_count() const = 0;
};

/// A regular-expression engine: compiles ECMAScript ("v" flag) patterns.
class engine {
public:
    virtual ~engine() = default;

    /// Compiles `pattern` (UTF-8). A pattern that ECMAScript rejects is a syntax error.
    [[nodiscard]] virtual std::expected<std::unique_ptr<const compiled_regex>, regex_error> compile(
        std::string_view pattern, regex_flags flags) const = 0;
};

/// The engine used when none is named: ICU's, with its default limits.
[[nodiscard]] const engine& default_engine();

/// Calls `on_group` once for each capture group of the ECMAScript pattern `pattern`, in the
/// order groups are numbered, with the group's name (empty for an unnamed group). Only escapes
/// and classes (nested ones too) are read, not the whole grammar: a malformed pattern gets some
/// answer here and its error from the engine. `Char` is `char` for UTF-8 or `char32_t` for code
/// points; every character that matters is ASCII, so both give the same groups.
template <typename Char, typename OnGroup>
void scan_capture_groups(std::basic_string_view<Char> pattern, OnGroup on_group) {
    int class_depth = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Char c = pattern[i];
        if (c == '\\') {
            ++i;
        } else if (class_depth > 0) {
            if (c == '[') ++class_depth;
            if (c == ']') --class_depth;
        } else if (c == '[') {
            class_depth = 1;
        } else if (c == '(') {
            if (i + 1 >= pattern.size() || pattern[i + 1] != '?') {
                on_group(std::basic_string_view<Char>{});
            } else if (i + 3 < pattern.size() && pattern[i + 2] == '<' && pattern[i + 3] != '=' &&
                       pattern[i + 3] != '!') {
                // "(?<name>": lookbehinds "(?<=" and "(?<!" do not capture.
                const auto rest = pattern.substr(i + 3);
                on_group(rest.substr(0, rest.find('>')));
            }
        }
    }
}

}  // namespace ormel::url::regex
