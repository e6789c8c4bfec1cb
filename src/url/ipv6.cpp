/*
 * Converts between the text of an IPv6 address and eight 16-bit pieces held in host order, the
 * first piece at index 0. Parsing is a single left-to-right scan that fills pieces as it meets
 * them, notes where "::" stood, and slides the pieces after it to the end once the input is used
 * up. Serializing first picks the zero run to shorten, then writes the pieces in order. Neither
 * direction keeps state between calls.
 */
#include "ipv6.h"

#include <cstddef>
#include <optional>

#include "code_points.h"

namespace ormel::url {
namespace {

std::unexpected<parse_error> fail(const char* reason) { return std::unexpected(parse_error{reason}); }

}  // namespace

std::expected<ipv6_address, parse_error> parse_ipv6(std::string_view input) {
    ipv6_address address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    // The cast to unsigned char keeps byte 0xFF apart from -1, which means end of input.
    const auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };

    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') return fail("IPv6-invalid-compression");
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    while (at(pointer) != -1) {
        // Checked before anything is stored, so address[piece_index] stays within the eight
        // pieces.
        if (piece_index == 8) return fail("IPv6-too-many-pieces");
        if (at(pointer) == ':') {
            if (compress) return fail("IPv6-multiple-compression");
            ++pointer;
            ++piece_index;
            // "::" counts as one zero piece, and compress is the index just after it: for "1::2"
            // it is 2.
            compress = piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && pointer < input.size() && is_ascii_hex_digit(input[pointer])) {
            value = value * 0x10 + static_cast<unsigned>(hex_value(input[pointer]));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.') {
            if (length == 0) return fail("IPv4-in-IPv6-invalid-code-point");
            // The digits were read as hexadecimal, so the pointer goes back to read them again as
            // decimal.
            pointer -= length;
            // The dotted part fills two pieces, so it can start at index 6 at the latest.
            if (piece_index > 6) return fail("IPv4-in-IPv6-too-many-pieces");
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4) {
                        ++pointer;
                    } else {
                        return fail("IPv4-in-IPv6-invalid-code-point");
                    }
                }
                if (pointer >= input.size() || !is_ascii_digit(input[pointer])) {
                    return fail("IPv4-in-IPv6-invalid-code-point");
                }
                while (pointer < input.size() && is_ascii_digit(input[pointer])) {
                    const auto number = static_cast<unsigned>(input[pointer] - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        // A leading zero is refused: "0" passes, "01" fails.
                        return fail("IPv4-in-IPv6-invalid-code-point");
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return fail("IPv4-in-IPv6-out-of-range-part");
                    ++pointer;
                }
                // Two numbers share a piece, high byte first: 192.168 gives 0xC0A8.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return fail("IPv4-in-IPv6-too-few-parts");
            break;
        }
        if (at(pointer) == ':') {
            ++pointer;
            // A single colon may not end the address; in "1::" the second colon is still there,
            // and the next round takes it as compression.
            if (at(pointer) == -1) return fail("IPv6-invalid-code-point");
        } else if (at(pointer) != -1) {
            return fail("IPv6-invalid-code-point");
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            // Working from the back, each piece after "::" trades places with a zero: "1::2" has 2
            // at index 2, which moves to index 7.
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return fail("IPv6-too-few-pieces");
    }
    return address;
}

std::string serialize_ipv6(const ipv6_address& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> compress;
    // Starting at 1 leaves a lone zero piece written as "0", and the strict comparison below keeps
    // the earlier of two equal runs.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && address[end] == 0) ++end;
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end;
    }

    static constexpr char hex[] = "0123456789abcdef";
    std::string output;
    output.reserve(39);
    for (std::size_t i = 0; i < 8; ++i) {
        if (compress && i == *compress) {
            // The piece before the run has already written one colon, so a second completes "::";
            // at index 0 both are needed.
            output += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        const unsigned piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            // Leading zeros are dropped, but the last digit is written regardless: 0x0db8 gives
            // "db8" and 0 gives "0".
            if (digit != 0 || started || shift == 0) {
                output.push_back(hex[digit]);
                started = true;
            }
        }
        if (i != 7) output.push_back(':');
    }
    return output;
}

}  // namespace ormel::url
