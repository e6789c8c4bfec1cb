#pragma once
// Comparing the invoke key a call carries with the key of this launch.

#include <string_view>

namespace ormel::bridge {

/// Whether `received` is byte for byte `expected`. The time taken depends on the two lengths
/// only, never on the bytes, so a page cannot learn the key a byte at a time.
[[nodiscard]] bool invoke_key_matches(std::string_view received, std::string_view expected);

/// The one line (without its line end) the program writes to standard error when a call's key does
/// not match; it holds neither key.
[[nodiscard]] std::string_view key_mismatch_line();

}  // namespace ormel::bridge
