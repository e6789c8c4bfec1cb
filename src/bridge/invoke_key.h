#pragma once
// The per-launch invoke key: 16 bytes of operating-system entropy, Z85-encoded to 20 characters.
// Every page call must carry it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "support/error.h"

namespace ormel::bridge {

/// Number of random bytes behind a key, and the length of its text.
inline constexpr std::size_t invoke_key_bytes = 16;
inline constexpr std::size_t invoke_key_length = 20;

/// The Z85 alphabet, in digit order.
inline constexpr std::string_view z85_alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

/// Fills a buffer of at most 256 bytes with entropy, or says why it could not.
using entropy_source = std::function<std::expected<void, support::error>(std::span<std::uint8_t>)>;

/// The operating system's entropy source (getentropy); its error names the failing call.
[[nodiscard]] std::expected<void, support::error> system_entropy(std::span<std::uint8_t> chunk);

/// Z85 text of 16 bytes: four big-endian 32-bit words, five digits each, most significant first.
[[nodiscard]] std::string z85_encode(std::span<const std::uint8_t, invoke_key_bytes> bytes);

/// Draws a fresh key, asking `source` for at most 256 bytes at a time.
[[nodiscard]] std::expected<std::string, support::error> make_invoke_key(const entropy_source& source = system_entropy);

}  // namespace ormel::bridge
