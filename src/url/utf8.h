#pragma once
// UTF-8 decoding for the whole program: outside input may hold ill-formed sequences, which
// become U+FFFD exactly as a browser's decoder would replace them. The validator, the lossy
// decoder and the code-point reader agree because they all read through `decode_utf8_front`.

#include <cstddef>
#include <string>
#include <string_view>

namespace ormel::url {

/// The sequence at the start of a text.
struct utf8_sequence {
    char32_t code_point = 0;  ///< the decoded code point; U+FFFD when ill-formed
    std::size_t length = 0;   ///< bytes read: the whole sequence or the maximal ill-formed subpart
    bool well_formed = false;
};

/// Decodes the sequence that starts `input`, which must not be empty. An ill-formed one covers
/// its maximal subpart (at least one byte), so stepping by `length` visits every byte once and
/// replaces each maximal subpart by one U+FFFD.
[[nodiscard]] utf8_sequence decode_utf8_front(std::string_view input);

/// Whether `input` is well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
/// NUL bytes are well-formed.
[[nodiscard]] bool is_valid_utf8(std::string_view input);

/// `input` with every ill-formed sequence replaced by U+FFFD (one per maximal invalid subpart),
/// well-formed input unchanged. No byte order mark is removed.
[[nodiscard]] std::string utf8_decode_lossy(std::string_view input);

}  // namespace ormel::url
