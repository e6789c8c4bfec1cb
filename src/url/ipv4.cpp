#include "ipv4.h"

#include <array>
#include <charconv>
#include <optional>

#include "code_points.h"

namespace ormel::url {
namespace {

// Any value above this is out of range for every part; saturating here keeps long digit runs
// from overflowing while still failing them.
constexpr std::uint64_t saturated = std::uint64_t{1} << 33;

bool is_radix_digit(char c, int radix) {
    switch (radix) {
        case 8: return c >= '0' && c <= '7';
        case 10: return is_ascii_digit(c);
        default: return is_ascii_hex_digit(c);
    }
}

// One part: "0x"/"0X" prefix for hexadecimal, a leading "0" for octal, decimal otherwise.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    if (input.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : input) {
        if (!is_radix_digit(c, radix)) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(hex_value(c));
        if (value > saturated) value = saturated;
    }
    return value;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
    if (domain.ends_with('.')) {
        domain.remove_suffix(1);
        if (domain.empty()) return false;
    }
    // A number ends in a digit, a hexadecimal letter or the "x" of a bare "0x": most names
    // are told apart by their last byte.
    if (domain.empty()) return false;
    const char final = domain.back();
    if (!is_ascii_hex_digit(final) && final != 'x' && final != 'X') return false;
    const auto dot = domain.rfind('.');
    const auto last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    if (!last.empty()) {
        bool digits_only = true;
        for (char c : last) digits_only = digits_only && is_ascii_digit(c);
        if (digits_only) return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, parse_error> parse_ipv4(std::string_view input) {
    // The dot-separated parts, without one trailing empty part, read in place: at most four
    // can make an address, so they are counted before any is read.
    std::size_t count = 1;
    for (char c : input) count += c == '.' ? 1 : 0;
    if (count > 1 && input.ends_with('.')) {
        --count;
        input.remove_suffix(1);
    }
    if (count > 4) return std::unexpected(parse_error{"IPv4-too-many-parts"});
    std::array<std::uint64_t, 4> numbers{};
    for (std::size_t i = 0; i < count; ++i) {
        const auto dot = input.find('.');
        const auto number = parse_ipv4_number(input.substr(0, dot));
        if (!number) return std::unexpected(parse_error{"IPv4-non-numeric-part"});
        numbers[i] = *number;
        input.remove_prefix(dot == std::string_view::npos ? input.size() : dot + 1);
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) return std::unexpected(parse_error{"IPv4-out-of-range-part"});
    }
    const std::uint64_t last = numbers[count - 1];
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
        return std::unexpected(parse_error{"IPv4-out-of-range-part"});
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
    // At most fifteen characters: four numbers of up to three digits, three dots. Written digit
    // by digit, so that every index is plainly within the room.
    std::array<char, 15> text{};
    std::size_t size = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned part = (address >> shift) & 0xFFu;
        if (part >= 100) text[size++] = static_cast<char>('0' + part / 100);
        if (part >= 10) text[size++] = static_cast<char>('0' + part / 10 % 10);
        text[size++] = static_cast<char>('0' + part % 10);
        if (shift != 0) text[size++] = '.';
    }
    return std::string(text.data(), size);
}

}  // namespace ormel::url
