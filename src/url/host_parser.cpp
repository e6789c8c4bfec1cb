#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "code_points.h"
#include "ipv4.h"
#include "ipv6.h"
#include "percent_encoding.h"
#include "url.h"
#include "utf8.h"

namespace ormel::url {
namespace {

constexpr std::string_view forbidden_host_code_points{"\0\t\n\r #/:<>?@[\\]^|", 17};

constexpr std::array<bool, 128> build_forbidden(bool domain)
{
    std::array<bool, 128> table{};
    for (char c : forbidden_host_code_points) table[static_cast<unsigned char>(c)] = true;
    if (domain) {
        for (unsigned c = 0; c < 0x20; ++c) table[c] = true;
        table['%'] = true;
        table[0x7F] = true;
    }
    return table;
}

constexpr auto forbidden_in_host = build_forbidden(false);
constexpr auto forbidden_in_domain = build_forbidden(true);

// For each byte of an ASCII domain that needs no decoding and no mapping, the byte lowered;
// 0 for every other byte ("%", non-ASCII, forbidden code points), which sends the host down
// the full path of percent-decoding and domain to ASCII.
constexpr std::array<char, 256> build_plain_domain_bytes()
{
    std::array<char, 256> table{};
    for (unsigned b = 0; b < 0x80; ++b) {
        if (!forbidden_in_domain[b]) table[b] = to_ascii_lower(static_cast<char>(b));
    }
    return table;
}

constexpr auto plain_domain_bytes = build_plain_domain_bytes();

// The ASCII host lowered in one pass, or nothing when some byte needs the full path.
std::optional<std::string> lower_plain_domain(std::string_view input)
{
    std::string lowered(input);
    for (char& c : lowered) {
        const char mapped = plain_domain_bytes[static_cast<unsigned char>(c)];
        if (mapped == 0) return std::nullopt;
        c = mapped;
    }
    return lowered;
}

bool contains_forbidden(std::string_view input, const std::array<bool, 128>& table)
{
    for (char c : input) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80 && table[b]) return true;
    }
    return false;
}

std::expected<host, parse_error> parse_opaque_host(std::string_view input)
{
    if (contains_forbidden(input, forbidden_in_host)) {
        return std::unexpected(parse_error{"host-invalid-code-point"});
    }
    if (input.empty()) return host{host_kind::empty, {}};
    return host{host_kind::opaque, percent_encode(input, encode_set::c0_control)};
}

}  // namespace

std::expected<host, parse_error> parse_host(std::string_view input, bool is_opaque)
{
    if (input.starts_with('[')) {
        if (!input.ends_with(']') || input.size() < 2) return std::unexpected(parse_error{"IPv6-unclosed"});
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::unexpected(address.error());
        return host{host_kind::ipv6, "[" + serialize_ipv6(*address) + "]"};
    }
    if (is_opaque) return parse_opaque_host(input);
    if (input.empty()) return std::unexpected(parse_error{"host-missing"});

    // Percent-decoding, UTF-8 decoding and domain to ASCII change nothing in such a host but
    // its ASCII case.
    if (auto lowered = lower_plain_domain(input)) {
        if (!ends_in_a_number(*lowered)) return host{host_kind::domain, std::move(*lowered)};
        const auto address = parse_ipv4(*lowered);
        if (!address) return std::unexpected(address.error());
        return host{host_kind::ipv4, serialize_ipv4(*address)};
    }

    const std::string domain = utf8_decode_lossy(percent_decode(input));
    auto ascii_domain = domain_to_ascii(domain, false);
    if (!ascii_domain) return std::unexpected(ascii_domain.error());
    if (contains_forbidden(*ascii_domain, forbidden_in_domain)) {
        return std::unexpected(parse_error{"domain-invalid-code-point"});
    }
    if (ends_in_a_number(*ascii_domain)) {
        const auto address = parse_ipv4(*ascii_domain);
        if (!address) return std::unexpected(address.error());
        return host{host_kind::ipv4, serialize_ipv4(*address)};
    }
    return host{host_kind::domain, std::move(*ascii_domain)};
}

}  // namespace ormel::url
