/*
 * Converts between version text and the version record. Parsing first runs the header's constexpr
 * check over the whole text, and only then cuts out the numbers and identifier lists, so the
 * cutting code has no error paths of its own. Writing joins the same parts again, and text that
 * parses comes back unchanged.
 */
#include "manifest/semver.h"

namespace ormel::manifest::semver {

std::string_view describe(parse_error error) {
    switch (error) {
        case parse_error::empty: return "empty version";
        case parse_error::bad_core: return "expected major.minor.patch";
        case parse_error::leading_zero: return "numeric part with a leading zero";
        case parse_error::number_too_large: return "numeric part too large";
        case parse_error::empty_identifier: return "empty identifier";
        case parse_error::bad_character: return "invalid character in identifier";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "invalid version";
}

namespace {

// Empty text gives one empty identifier, not an empty list, so callers split only when the
// separator was present.
std::vector<std::string> split_identifiers(std::string_view text) {
    std::vector<std::string> parts;
    for (;;) {
        const auto dot = text.find('.');
        // Without a dot, the count is npos and substr takes the whole rest.
        parts.emplace_back(text.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

// Writes nothing for an empty list, so the lead character appears only with identifiers: '-' with
// {"rc", "1"} gives "-rc.1".
void append_identifiers(std::string& out, char lead, const std::vector<std::string>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += i == 0 ? lead : '.';
        out += parts[i];
    }
}

}  // namespace

std::expected<version, parse_error> parse(std::string_view text) {
    // One grammar for both paths: the constant-expression check validates, then the parts are
    // cut out of text that is known to be well formed.
    if (auto valid = check(text); !valid) return std::unexpected(valid.error());
    version v;
    // The plus must be found before the dash, because build identifiers may contain dashes: in
    // "1.2.3+a-b" the head is "1.2.3" and has no pre-release.
    const auto plus = text.find('+');
    const auto head = text.substr(0, plus);
    const auto dash = head.find('-');
    const auto core = head.substr(0, dash);
    const auto dot1 = core.find('.');
    const auto dot2 = core.find('.', dot1 + 1);
    // Dereferencing is sound only because check has already accepted these three numbers.
    v.major = *detail::parse_number(core.substr(0, dot1));
    v.minor = *detail::parse_number(core.substr(dot1 + 1, dot2 - dot1 - 1));
    v.patch = *detail::parse_number(core.substr(dot2 + 1));
    if (dash != std::string_view::npos) v.pre_release = split_identifiers(head.substr(dash + 1));
    if (plus != std::string_view::npos) v.build = split_identifiers(text.substr(plus + 1));
    return v;
}

std::string version::to_string() const {
    std::string out = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    append_identifiers(out, '-', pre_release);
    append_identifiers(out, '+', build);
    return out;
}

}  // namespace ormel::manifest::semver
