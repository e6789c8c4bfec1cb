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

// The ASCII host lowered into `output` in one pass; false when some byte needs the full path.
bool lower_plain_domain(std::string_view input, std::string& output) {
    bool plain = true;
    // The length is the input's: GCC 12's library may hand the operation the grown capacity
    // instead of the size asked for (fixed in GCC 13), so the second argument is not used.
    output.resize_and_overwrite(input.size(), [&](char* out, std::size_t) {
        for (std::size_t i = 0; i < input.size(); ++i) {
            const char mapped = plain_domain_bytes[static_cast<unsigned char>(input[i])];
            if (mapped == 0) {
                plain = false;
                return i;
            }
            out[i] = mapped;
        }
        return input.size();
    });
    return plain;
}

bool contains_forbidden(std::string_view input, const std::array<bool, 128>& table) {
    for (char c : input) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80 && table[b]) return true;
    }
    return false;
}

std::expected<host, parse_error> parse_opaque_host(std::string_view input) {
    if (contains_forbidden(input, forbidden_in_host)) {
        return std::unexpected(parse_error{"host-invalid-code-point"});
    }
    if (input.empty()) return host{host_kind::empty, {}};
    return host{host_kind::opaque, percent_encode(input, encode_set::c0_control)};
}

// A domain that needs percent-decoding, UTF-8 decoding or mapping: the full host parser.
std::expected<host, parse_error> parse_mapped_domain(std::string_view input) {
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

}  // namespace

std::expected<host, parse_error> parse_host(std::string_view input, bool is_opaque) {
    if (input.starts_with('[')) {
        if (!input.ends_with(']') || input.size() < 2) return std::unexpected(parse_error{"IPv6-unclosed"});
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::unexpected(address.error());
        return host{host_kind::ipv6, "[" + serialize_ipv6(*address) + "]"};
    }
    if (is_opaque) return parse_opaque_host(input);
    if (input.empty()) return std::unexpected(parse_error{"host-missing"});

    // Percent-decoding, UTF-8 decoding and domain to ASCII change nothing in such a host but
    // its ASCII case; it is lowered straight into the result.
    std::expected<host, parse_error> result{std::in_place};
    if (lower_plain_domain(input, result->serialized)) {
        if (ends_in_a_number(result->serialized)) {
            const auto address = parse_ipv4(result->serialized);
            if (!address) return std::unexpected(address.error());
            return host{host_kind::ipv4, serialize_ipv4(*address)};
        }
        result->kind = host_kind::domain;
        return result;
    }
    return parse_mapped_domain(input);
}

}  // namespace ormel::url
