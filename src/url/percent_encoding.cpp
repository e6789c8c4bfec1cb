/*
 * Percent-encodes and decodes text byte by byte; neither direction checks that the bytes form
 * valid UTF-8.
 */
#include "percent_encoding.h"

#include <string>
#include <string_view>

#include "code_points.h"

namespace ormel::url {
std::string percent_encode(std::string_view input, encode_set set, bool space_as_plus) {
    std::string output;
    output.reserve(input.size());
    for (char c : input) {
        if (space_as_plus && c == ' ') {
            output.push_back('+');
        } else {
            append_percent_encoded(output, c, set);
        }
    }
    return output;
}

std::string percent_decode(std::string_view input) {
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        // A '%' without two hex digits after it is copied as it stands, so decoding cannot fail.
        // For "%4A" the digits give 4 * 16 + 10 = 74, the letter 'J'.
        if (c == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) && is_ascii_hex_digit(input[i + 2])) {
            output.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
            i += 2;
        } else {
            output.push_back(c);
        }
    }
    return output;
}

}  // namespace ormel::url
