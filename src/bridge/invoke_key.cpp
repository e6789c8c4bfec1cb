#include "bridge/invoke_key.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ormel::bridge {

namespace {
// getentropy refuses requests above this size.
constexpr std::size_t max_entropy_request = 256;
}  // namespace

std::expected<void, support::error> system_entropy(std::span<std::uint8_t> chunk) {
    if (getentropy(chunk.data(), chunk.size()) != 0) {
        return std::unexpected(support::error{std::string("getentropy: ") + std::strerror(errno)});
    }
    return {};
}

std::string z85_encode(std::span<const std::uint8_t, invoke_key_bytes> bytes) {
    std::string out(invoke_key_length, '\0');
    for (std::size_t word = 0; word < invoke_key_bytes / 4; ++word) {
        std::uint32_t v = 0;
        // Big-endian: the first byte of each group ends up in the top eight bits.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | bytes[word * 4 + i];
        // Remainders come out lowest digit first, so the group is filled from its end. Bytes 0, 0,
        // 0, 86 give v = 86 and the text "00011". Five digits suffice because 85^5 exceeds 2^32.
        for (std::size_t digit = 5; digit-- > 0;) {
            out[word * 5 + digit] = z85_alphabet[v % 85];
            v /= 85;
        }
    }
    return out;
}

std::expected<std::string, support::error> make_invoke_key(const entropy_source& source) {
    std::array<std::uint8_t, invoke_key_bytes> bytes{};
    for (std::size_t filled = 0; filled < bytes.size();) {
        const auto n = std::min(max_entropy_request, bytes.size() - filled);
        if (auto r = source(std::span(bytes).subspan(filled, n)); !r) return std::unexpected(r.error());
        filled += n;
    }
    return z85_encode(bytes);
}

}  // namespace ormel::bridge
