/*
 * Compiles ECMAScript patterns with ICU and runs whole-input matches against them. Compiling
 * rewrites the pattern as ICU text, opens it, and checks that ICU counts the same capture groups
 * as the translation; the compiled object keeps that count and the ranges to unset. Each match
 * sets the text and work limits on its own clone, then turns ICU's group offsets into views of the
 * input. ICU status codes become regex_error values, so callers never handle them directly.
 */
#include "regex_engine_icu.h"

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include <memory>
#include <string>

namespace ormel::url::regex {
namespace {

struct regex_closer {
    void operator()(URegularExpression* re) const { uregex_close(re); }
};
using regex_handle = std::unique_ptr<URegularExpression, regex_closer>;

struct text_closer {
    void operator()(UText* text) const { utext_close(text); }
};
using text_handle = std::unique_ptr<UText, text_closer>;

[[nodiscard]] regex_error engine_failure(std::string_view what, UErrorCode status) {
    return regex_error{regex_error::kind::engine, std::string(what) + ": " + u_errorName(status)};
}

class icu_regex final : public compiled_regex {
public:
    icu_regex(regex_handle re, icu_translation translation, icu_limits limits)
        : m_re(std::move(re)),
          m_captures(translation.capture_count),
          m_unset_when_empty(std::move(translation.unset_when_empty)),
          m_limits(limits) {}

    [[nodiscard]] std::expected<std::optional<captures>, regex_error> match(std::string_view input) const override {
        // A compiled ICU expression carries its matcher state, so each match works on its own
        // clone; the clone shares the compiled pattern and is cheap.
        UErrorCode status = U_ZERO_ERROR;
        const regex_handle matcher(uregex_clone(m_re.get(), &status));
        if (U_FAILURE(status)) return std::unexpected(engine_failure("clone", status));

        // An empty view may hold a null pointer, so ICU is given the address of a real empty
        // string instead.
        static constexpr char empty[] = "";
        const char* data = input.empty() ? empty : input.data();
        const text_handle text(utext_openUTF8(nullptr, data, static_cast<std::int64_t>(input.size()), &status));
        if (U_FAILURE(status)) return std::unexpected(engine_failure("text", status));

        uregex_setUText(matcher.get(), text.get(), &status);
        uregex_setTimeLimit(matcher.get(), m_limits.step_limit, &status);
        uregex_setStackLimit(matcher.get(), m_limits.stack_limit, &status);
        // ICU calls do nothing when status already holds a failure, so one check covers the three
        // setters above.
        if (U_FAILURE(status)) return std::unexpected(engine_failure("setup", status));

        // Start index 0 makes ICU require a match from the first byte to the end of the input, not
        // just a hit somewhere inside it.
        const bool matched = uregex_matches64(matcher.get(), 0, &status) != 0;
        // Both codes also count as failures for U_FAILURE, so they must be picked out first or a
        // runaway match would be reported as an engine fault.
        if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
            return std::unexpected(regex_error{regex_error::kind::limit_exceeded, "match work limit exceeded"});
        }
        if (U_FAILURE(status)) return std::unexpected(engine_failure("match", status));
        if (!matched) return std::optional<captures>{};

        captures groups(m_captures);
        for (std::size_t i = 0; i < m_captures; ++i) {
            // ICU numbers the whole match as group 0, hence i + 1. Offsets in a UTF-8 UText are
            // byte offsets, so they index input directly; a group that took no part reports -1 and
            // its entry stays unset.
            const auto group = static_cast<std::int32_t>(i + 1);
            const std::int64_t start = uregex_start64(matcher.get(), group, &status);
            const std::int64_t end = uregex_end64(matcher.get(), group, &status);
            if (U_FAILURE(status)) return std::unexpected(engine_failure("group", status));
            if (start >= 0 && end >= start && static_cast<std::size_t>(end) <= input.size()) {
                groups[i] = input.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
            }
        }
        // For "((a)|b*)?" on empty input, group 1 captures "", so the range {0, 1} resets both
        // entries.
        for (const auto& [first, last] : m_unset_when_empty) {
            if (first < groups.size() && groups[first] && groups[first]->empty()) {
                for (std::size_t i = first; i <= last && i < groups.size(); ++i) groups[i].reset();
            }
        }
        return groups;
    }

    [[nodiscard]] std::size_t capture_count() const override { return m_captures; }

private:
    regex_handle m_re;
    std::size_t m_captures;
    std::vector<std::pair<std::size_t, std::size_t>> m_unset_when_empty;
    icu_limits m_limits;
};

}  // namespace

std::expected<std::unique_ptr<const compiled_regex>, regex_error> icu_engine::compile(std::string_view pattern,
                                                                                      regex_flags flags) const {
    auto translated = translate_to_icu(pattern);
    if (!translated) return std::unexpected(translated.error());

    // The translation is ASCII, so widening byte by byte is exact.
    const std::u16string source(translated->pattern.begin(), translated->pattern.end());
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const std::uint32_t mode = flags.ignore_case ? UREGEX_CASE_INSENSITIVE : 0;
    regex_handle re(uregex_open(reinterpret_cast<const UChar*>(source.data()), static_cast<std::int32_t>(source.size()),
                                mode, &where, &status));
    if (U_FAILURE(status)) {
        return std::unexpected(
            regex_error{regex_error::kind::syntax, std::string("invalid pattern: ") + u_errorName(status)});
    }
    const std::int32_t groups = uregex_groupCount(re.get(), &status);
    // Results are sized and numbered by the translation's count, so a pattern on which ICU
    // disagrees is refused.
    if (U_FAILURE(status) || groups < 0 || static_cast<std::size_t>(groups) != translated->capture_count) {
        return std::unexpected(engine_failure("group count", status));
    }
    return std::make_unique<const icu_regex>(std::move(re), std::move(*translated), m_limits);
}

const engine& default_engine() {
    static const icu_engine instance;
    return instance;
}

}  // namespace ormel::url::regex
