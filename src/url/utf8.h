#pragma once
// UTF-8 decoding as the URL parser needs it: outside input may hold ill-formed sequences, which
// become U+FFFD exactly as a browser's decoder would replace them.

#include <string>
#include <string_view>

namespace ormel::url {

/// Whether `input` is well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view input);

/// `input` with every ill-formed sequence replaced by U+FFFD (one per maximal invalid subpart),
/// well-formed input unchanged. No byte order mark is removed.
[[nodiscard]] std::string utf8_decode_lossy(std::string_view input);

}  // namespace ormel::url
