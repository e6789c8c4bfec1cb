#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host_bytes.h"
#include "ipv4.h"
#include "ipv6.h"
#include "percent_encoding.h"
#include "url.h"
#include "utf8.h"

namespace ormel::url {
namespace {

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
