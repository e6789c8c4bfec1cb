/*
 * Checks header bytes and turns decimal text into a number; neither function throws, and bad input
 * comes back as false or an empty optional.
 */
#include "bridge/header_value.h"

#include <charconv>

#include "url/code_points.h"

namespace ormel::bridge {

bool is_header_text(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
    }
    return true;
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
    // Just one plus is dropped, so "+7" gives 7 while "++7" fails the digit check below.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (!url::is_ascii_digit(c)) return std::nullopt;
    }
    std::uint32_t value = 0;
    // With digits alone left, the error to expect is overflow: "4294967295" parses, "4294967296"
    // gives nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace ormel::bridge
