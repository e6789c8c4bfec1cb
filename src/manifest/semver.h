#pragma once
// Semantic versions (major.minor.patch with optional pre-release and build parts).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "url/code_points.h"

namespace ormel::manifest::semver {

/// Why a text is not a semantic version.
enum class parse_error {
    empty,
    bad_core,          ///< not three dot-separated numbers
    leading_zero,      ///< a numeric part written with a leading zero
    number_too_large,  ///< a numeric part above 2^64 - 1
    empty_identifier,  ///< an empty pre-release or build identifier
    bad_character,     ///< a character outside [0-9A-Za-z-] in an identifier
};

/// A readable description of `error`.
[[nodiscard]] std::string_view describe(parse_error error);

/// One semantic version. Identifiers are kept as written.
struct version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build;

    /// The canonical text: "1.2.3", "1.2.3-rc.1", "1.2.3+build.5".
    [[nodiscard]] std::string to_string() const;

    friend bool operator==(const version&, const version&) = default;
};

namespace detail {

constexpr bool is_identifier_char(char c) { return url::is_ascii_alphanumeric(c) || c == '-'; }

constexpr std::expected<std::uint64_t, parse_error> parse_number(std::string_view text) {
    if (text.empty()) return std::unexpected(parse_error::bad_core);
    std::uint64_t value = 0;
    for (char c : text) {
        if (!url::is_ascii_digit(c)) return std::unexpected(parse_error::bad_core);
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::unexpected(parse_error::number_too_large);
        value = value * 10 + digit;
    }
    if (text.size() > 1 && text.front() == '0') return std::unexpected(parse_error::leading_zero);
    return value;
}

/// Checks a dot-separated identifier list; numeric pre-release identifiers may not have
/// leading zeros, build identifiers may.
constexpr std::expected<void, parse_error> check_identifiers(std::string_view text, bool pre_release) {
    for (;;) {
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        if (part.empty()) return std::unexpected(parse_error::empty_identifier);
        bool numeric = true;
        for (char c : part) {
            if (!is_identifier_char(c)) return std::unexpected(parse_error::bad_character);
            numeric = numeric && url::is_ascii_digit(c);
        }
        if (pre_release && numeric && part.size() > 1 && part.front() == '0') {
            return std::unexpected(parse_error::leading_zero);
        }
        if (dot == std::string_view::npos) return {};
        text.remove_prefix(dot + 1);
    }
}

}  // namespace detail

/// Checks `text` against the SemVer 2.0.0 grammar without building a record; usable in
/// constant expressions, so a compiled-in version can be checked at build time.
[[nodiscard]] constexpr std::expected<void, parse_error> check(std::string_view text) {
    if (text.empty()) return std::unexpected(parse_error::empty);
    const auto plus = text.find('+');
    const auto head = text.substr(0, plus);
    const auto dash = head.find('-');
    auto core = head.substr(0, dash);
    for (int i = 0; i < 3; ++i) {
        const auto dot = core.find('.');
        if ((i < 2) != (dot != std::string_view::npos)) return std::unexpected(parse_error::bad_core);
        if (auto n = detail::parse_number(core.substr(0, dot)); !n) return std::unexpected(n.error());
        core = dot == std::string_view::npos ? std::string_view{} : core.substr(dot + 1);
    }
    if (dash != std::string_view::npos) {
        if (auto r = detail::check_identifiers(head.substr(dash + 1), true); !r) return r;
    }
    if (plus != std::string_view::npos) {
        if (auto r = detail::check_identifiers(text.substr(plus + 1), false); !r) return r;
    }
    return {};
}

/// Parses `text` as a semantic version.
[[nodiscard]] std::expected<version, parse_error> parse(std::string_view text);

}  // namespace ormel::manifest::semver
