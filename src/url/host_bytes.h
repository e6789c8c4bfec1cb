#pragma once
// The code points a host may not hold, as byte tables, for the host parser and for the parser's
// fast path over already-normal addresses.

#include <array>
#include <string_view>

#include "code_points.h"

namespace ormel::url {

inline constexpr std::string_view forbidden_host_code_points{"\0\t\n\r #/:<>?@[\\]^|", 17};

constexpr std::array<bool, 128> build_forbidden(bool domain) {
    std::array<bool, 128> table{};
    for (char c : forbidden_host_code_points) table[static_cast<unsigned char>(c)] = true;
    if (domain) {
        for (unsigned c = 0; c < 0x20; ++c) table[c] = true;
        table['%'] = true;
        table[0x7F] = true;
    }
    return table;
}

inline constexpr auto forbidden_in_host = build_forbidden(false);
inline constexpr auto forbidden_in_domain = build_forbidden(true);

// For each byte of an ASCII domain that needs no decoding and no mapping, the byte lowered;
// 0 for every other byte ("%", non-ASCII, forbidden code points), which sends the host down
// the full path of percent-decoding and domain to ASCII.
constexpr std::array<char, 256> build_plain_domain_bytes() {
    std::array<char, 256> table{};
    for (unsigned b = 0; b < 0x80; ++b) {
        if (!forbidden_in_domain[b]) table[b] = to_ascii_lower(static_cast<char>(b));
    }
    return table;
}

inline constexpr auto plain_domain_bytes = build_plain_domain_bytes();

}  // namespace ormel::url
