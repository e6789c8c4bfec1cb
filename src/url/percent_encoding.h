#pragma once
// Byte-level percent-encoding used inside the parser, where code points arrive one UTF-8 byte at
// a time. Every encode set holds all non-ASCII code points, so encoding each byte of a sequence
// on its own gives the same text as encoding the code point.

#include <string>

#include "url.h"

namespace ormel::url {

/// Whether `byte` is in `set`.
[[nodiscard]] bool in_encode_set(unsigned char byte, encode_set set);

/// Appends `byte` to `output`, as "%XX" when it is in `set`.
void append_percent_encoded(std::string& output, char byte, encode_set set);

}  // namespace ormel::url
