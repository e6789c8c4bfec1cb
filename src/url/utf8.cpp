#include "utf8.h"

namespace ormel::url {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

[[nodiscard]] constexpr utf8_sequence ill_formed(std::size_t length) { return {U'\uFFFD', length, false}; }

}  // namespace

utf8_sequence decode_utf8_front(std::string_view input) {
    const auto lead = static_cast<unsigned char>(input.front());
    if (lead <= 0x7F) return {lead, 1, true};
    // The lead byte fixes the length and narrows the range of the first continuation byte, which
    // is what keeps out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t needed = 0;
    char32_t code_point = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        code_point = lead & 0x0F;
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        code_point = lead & 0x07;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
    } else {
        return ill_formed(1);
    }
    for (std::size_t i = 1; i <= needed; ++i) {
        // A byte out of range is not part of the ill-formed subpart: it may start the next
        // sequence. Running out of input ends the subpart with the input.
        if (i == input.size()) return ill_formed(i);
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte < lower || byte > upper) return ill_formed(i);
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return {code_point, needed + 1, true};
}

bool is_valid_utf8(std::string_view input) {
    // ASCII is by far the common case; skip the decoder for it.
    std::size_t i = 0;
    while (i < input.size()) {
        if (static_cast<unsigned char>(input[i]) < 0x80) {
            ++i;
            continue;
        }
        const utf8_sequence sequence = decode_utf8_front(input.substr(i));
        if (!sequence.well_formed) return false;
        i += sequence.length;
    }
    return true;
}

std::string utf8_decode_lossy(std::string_view input) {
    if (is_valid_utf8(input)) return std::string(input);
    std::string output;
    output.reserve(input.size() + 8);
    while (!input.empty()) {
        const utf8_sequence sequence = decode_utf8_front(input);
        if (sequence.well_formed) {
            output.append(input.substr(0, sequence.length));
        } else {
            output.append(replacement_character);
        }
        input.remove_prefix(sequence.length);
    }
    return output;
}

}  // namespace ormel::url
