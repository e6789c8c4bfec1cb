#include "percent_encoding.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "code_points.h"

namespace ormel::url {
namespace {

// Each set is an earlier set plus a few ASCII code points; the C0 control set is the root.
struct encode_set_rule {
    encode_set set;
    encode_set parent;
    std::string_view extra;
};

constexpr std::array<encode_set_rule, 8> encode_set_rules{{
    {encode_set::c0_control, encode_set::c0_control, ""},
    {encode_set::fragment, encode_set::c0_control, " \"<>`"},
    {encode_set::query, encode_set::c0_control, " \"#<>"},
    {encode_set::special_query, encode_set::query, "'"},
    {encode_set::path, encode_set::query, "?^`{}"},
    {encode_set::userinfo, encode_set::path, "/:;=@[\\]^|"},
    {encode_set::component, encode_set::userinfo, "$%&+,"},
    {encode_set::form_urlencoded, encode_set::component, "!'()~"},
}};

constexpr std::size_t set_count = encode_set_rules.size();
using membership = std::array<std::array<bool, 256>, set_count>;

constexpr membership build_membership()
{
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

constexpr membership encode_membership = build_membership();
constexpr std::string_view upper_hex = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, encode_set set)
{
    return encode_membership[static_cast<std::size_t>(set)][byte];
}

void append_percent_encoded(std::string& output, char byte, encode_set set)
{
    const auto b = static_cast<unsigned char>(byte);
    if (!in_encode_set(b, set)) {
        output.push_back(byte);
        return;
    }
    output.push_back('%');
    output.push_back(upper_hex[b >> 4]);
    output.push_back(upper_hex[b & 0xF]);
}

std::string percent_encode(std::string_view input, encode_set set, bool space_as_plus)
{
    std::string output;
    output.reserve(input.size());
    for (char c : input) {
        if (space_as_plus && c == ' ') {
            output.push_back('+');
        } else {
            append_percent_encoded(output, c, set);
        }
    }
    return output;
}

std::string percent_decode(std::string_view input)
{
    std::string output;
    output.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
            is_ascii_hex_digit(input[i + 2])) {
            output.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
            i += 2;
        } else {
            output.push_back(c);
        }
    }
    return output;
}

}  // namespace ormel::url
