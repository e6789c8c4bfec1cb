#pragma once
// Code point classes the parser and the host parsers decide on. Every class here is ASCII-only,
// so the parser can test single UTF-8 bytes: a byte of a multi-byte sequence is never ASCII.

#include <string_view>

namespace ormel::url {

[[nodiscard]] constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_upper_alpha(char c) { return c >= 'A' && c <= 'Z'; }
[[nodiscard]] constexpr bool is_ascii_lower_alpha(char c) { return c >= 'a' && c <= 'z'; }
[[nodiscard]] constexpr bool is_ascii_alpha(char c)
{
    return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c);
}
[[nodiscard]] constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
[[nodiscard]] constexpr bool is_ascii_hex_digit(char c)
{
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
[[nodiscard]] constexpr char to_ascii_lower(char c)
{
    return is_ascii_upper_alpha(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
/// The value of a hexadecimal digit; only meaningful when `is_ascii_hex_digit(c)`.
[[nodiscard]] constexpr int hex_value(char c)
{
    if (is_ascii_digit(c)) return c - '0';
    return to_ascii_lower(c) - 'a' + 10;
}
[[nodiscard]] constexpr bool is_ascii_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
[[nodiscard]] constexpr bool is_c0_control_or_space(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

/// Two code points: an ASCII letter then ':' or '|'.
[[nodiscard]] constexpr bool is_windows_drive_letter(std::string_view s)
{
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
/// A drive letter in the form the path keeps: an ASCII letter then ':'.
[[nodiscard]] constexpr bool is_normalized_windows_drive_letter(std::string_view s)
{
    return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
/// A drive letter followed by nothing or by a code point that ends a path segment.
[[nodiscard]] constexpr bool starts_with_windows_drive_letter(std::string_view s)
{
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char third = s[2];
    return third == '/' || third == '\\' || third == '?' || third == '#';
}

[[nodiscard]] constexpr bool ascii_iequals(std::string_view a, std::string_view lower)
{
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_ascii_lower(a[i]) != lower[i]) return false;
    }
    return true;
}

}  // namespace ormel::url
