#include "utf8.h"

#include <cstddef>

namespace ormel::url {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Walks `input` with the byte-wise decoder of the Encoding Standard, calling `on_valid` with each
// well-formed sequence and `on_error` for each maximal ill-formed subpart. Returns whether no
// error was seen.
template <typename OnValid, typename OnError>
bool decode(std::string_view input, OnValid on_valid, OnError on_error)
{
    bool clean = true;
    std::size_t needed = 0;
    std::size_t seen = 0;
    std::size_t start = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    std::size_t i = 0;
    while (i < input.size()) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (needed == 0) {
            start = i;
            if (byte <= 0x7F) {
                on_valid(input.substr(i, 1));
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                if (byte == 0xE0) lower = 0xA0;
                if (byte == 0xED) upper = 0x9F;
                needed = 2;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                if (byte == 0xF0) lower = 0x90;
                if (byte == 0xF4) upper = 0x8F;
                needed = 3;
            } else {
                clean = false;
                on_error();
            }
            ++i;
            continue;
        }
        if (byte < lower || byte > upper) {
            // The byte is not consumed: it may start the next sequence.
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            clean = false;
            on_error();
            continue;
        }
        lower = 0x80;
        upper = 0xBF;
        ++seen;
        ++i;
        if (seen == needed) {
            on_valid(input.substr(start, i - start));
            needed = seen = 0;
        }
    }
    if (needed != 0) {
        clean = false;
        on_error();
    }
    return clean;
}

}  // namespace

bool is_valid_utf8(std::string_view input)
{
    // ASCII is by far the common case; skip the decoder for it.
    std::size_t i = 0;
    while (i < input.size() && static_cast<unsigned char>(input[i]) < 0x80) ++i;
    if (i == input.size()) return true;
    return decode(input.substr(i), [](std::string_view) {}, [] {});
}

std::string utf8_decode_lossy(std::string_view input)
{
    if (is_valid_utf8(input)) return std::string(input);
    std::string output;
    output.reserve(input.size() + 8);
    decode(
        input, [&](std::string_view sequence) { output.append(sequence); },
        [&] { output.append(replacement_character); });
    return output;
}

}  // namespace ormel::url
