#pragma once
// Byte-level percent-encoding used inside the parser, where code points arrive one UTF-8 byte at
// a time. Every encode set holds all non-ASCII code points, so encoding each byte of a sequence
// on its own gives the same text as encoding the code point. Inline: the parser calls it for
// every byte of a path, query or fragment.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "url.h"

namespace ormel::url {

// Internal to the encoder. Each set is an earlier set plus a few ASCII code points; the C0 control set is the root.
struct encode_set_rule {
    encode_set set;
    encode_set parent;
    std::string_view extra;
};

inline constexpr std::array<encode_set_rule, 8> encode_set_rules{{
    {encode_set::c0_control, encode_set::c0_control, ""},
    {encode_set::fragment, encode_set::c0_control, " \"<>`"},
    {encode_set::query, encode_set::c0_control, " \"#<>"},
    {encode_set::special_query, encode_set::query, "'"},
    {encode_set::path, encode_set::query, "?^`{}"},
    {encode_set::userinfo, encode_set::path, "/:;=@[\\]^|"},
    {encode_set::component, encode_set::userinfo, "$%&+,"},
    {encode_set::form_urlencoded, encode_set::component, "!'()~"},
}};

using membership = std::array<std::array<bool, 256>, encode_set_rules.size()>;

constexpr membership build_membership() {
    membership table{};
    // The rules are ordered so that every parent comes before its children.
    for (const auto& rule : encode_set_rules) {
        auto& row = table[static_cast<std::size_t>(rule.set)];
        if (rule.set == rule.parent) {
            for (std::size_t b = 0; b < 256; ++b) row[b] = b < 0x20 || b > 0x7E;
        } else {
            row = table[static_cast<std::size_t>(rule.parent)];
        }
        for (char c : rule.extra) row[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

inline constexpr membership encode_membership = build_membership();
inline constexpr std::string_view upper_hex = "0123456789ABCDEF";

/// Whether `byte` is in `set`.
[[nodiscard]] inline bool in_encode_set(unsigned char byte, encode_set set) {
    return encode_membership[static_cast<std::size_t>(set)][byte];
}

/// Appends `byte` to `output`, as "%XX" when it is in `set`.
inline void append_percent_encoded(std::string& output, char byte, encode_set set) {
    const auto b = static_cast<unsigned char>(byte);
    if (!in_encode_set(b, set)) {
        output.push_back(byte);
        return;
    }
    const char escape[3] = {'%', upper_hex[b >> 4], upper_hex[b & 0xF]};
    output.append(escape, 3);
}

}  // namespace ormel::url
