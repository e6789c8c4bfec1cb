#pragma once
// ASCII code point classes and ASCII case, for the parsers and for every layer that compares
// names without regard to ASCII case. Every class here is ASCII-only, so a UTF-8 byte can be
// tested on its own (a byte of a multi-byte sequence is never ASCII), and so can a whole code
// point: each predicate takes either.

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace ormel::url {

/// A UTF-8 byte or a code point. Other integer types are refused, so that no caller has a wide
/// value cut down to a byte on the way in.
template <typename C>
concept code_unit = std::same_as<C, char> || std::same_as<C, char32_t>;

[[nodiscard]] constexpr bool is_ascii_digit(code_unit auto c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_upper_alpha(code_unit auto c) { return c >= 'A' && c <= 'Z'; }
[[nodiscard]] constexpr bool is_ascii_lower_alpha(code_unit auto c) { return c >= 'a' && c <= 'z'; }
[[nodiscard]] constexpr bool is_ascii_alpha(code_unit auto c) {
    return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c);
}
[[nodiscard]] constexpr bool is_ascii_alphanumeric(code_unit auto c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
[[nodiscard]] constexpr bool is_ascii_hex_digit(code_unit auto c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
/// `c` with an ASCII upper-case letter lowered; anything else unchanged.
template <code_unit C>
[[nodiscard]] constexpr C to_ascii_lower(C c) {
    return is_ascii_upper_alpha(c) ? static_cast<C>(c - 'A' + 'a') : c;
}
/// `c` with an ASCII lower-case letter raised; anything else unchanged.
template <code_unit C>
[[nodiscard]] constexpr C to_ascii_upper(C c) {
    return is_ascii_lower_alpha(c) ? static_cast<C>(c - 'a' + 'A') : c;
}
/// The value of a hexadecimal digit; only meaningful when `is_ascii_hex_digit(c)`.
[[nodiscard]] constexpr int hex_value(code_unit auto c) {
    if (is_ascii_digit(c)) return static_cast<int>(c - '0');
    return static_cast<int>(to_ascii_lower(c) - 'a') + 10;
}
[[nodiscard]] constexpr bool is_ascii_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
[[nodiscard]] constexpr bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

/// Two code points: an ASCII letter then ':' or '|'.
[[nodiscard]] constexpr bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
/// A drive letter in the form the path keeps: an ASCII letter then ':'.
[[nodiscard]] constexpr bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
/// A drive letter followed by nothing or by a code point that ends a path segment.
[[nodiscard]] constexpr bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

/// Whether `a` and `b` are the same text once ASCII upper-case letters are lowered in both.
[[nodiscard]] constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_ascii_lower(a[i]) != to_ascii_lower(b[i])) return false;
    }
    return true;
}

/// `text` with its ASCII upper-case letters lowered; every other byte, UTF-8 ones included,
/// unchanged.
[[nodiscard]] inline std::string to_ascii_lowercase(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = to_ascii_lower(c);
    return lowered;
}

}  // namespace ormel::url
