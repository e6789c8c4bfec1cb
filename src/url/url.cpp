#include "url.h"

#include <array>
#include <string_view>

#include "parse_into.h"

namespace ormel::url {
namespace {

// Schemes whose URLs have a tuple origin; every other scheme's origin is opaque ("file" too,
// which leaves it to the platform, and browsers make it opaque).
constexpr std::array<std::string_view, 5> tuple_origin_schemes{"ftp", "http", "https", "ws", "wss"};

bool has_tuple_origin(std::string_view scheme) {
    for (auto s : tuple_origin_schemes) {
        if (s == scheme) return true;
    }
    return false;
}

std::string serialize_origin(const url_record& record) {
    if (!has_tuple_origin(record.scheme) || !record.host) return "null";
    std::string output = record.scheme + "://" + record.host->serialized;
    if (record.port) output += ":" + std::to_string(*record.port);
    return output;
}

}  // namespace

std::expected<url, parse_error> url::parse(std::string_view input, const url* base) {
    // Parsed and serialized in the place where the caller receives it: a record holds many
    // strings, and moving it costs as much as a short parse.
    std::expected<url, parse_error> result{std::in_place, construction_key{}};
    if (parse_normal_absolute(input, result->m_record, result->m_href)) return result;
    if (auto parsed = basic_parse_into(input, base ? &base->m_record : nullptr, result->m_record); !parsed) {
        result = std::unexpected(std::move(parsed.error()));
        return result;
    }
    result->m_href = serialize(result->m_record);
    return result;
}

std::expected<url, parse_error> url::parse(std::string_view input, std::string_view base) {
    const auto parsed_base = parse(base);
    if (!parsed_base) return std::unexpected(parse_error{"invalid base: " + parsed_base.error().reason});
    return parse(input, &*parsed_base);
}

std::string url::protocol() const { return m_record.scheme + ":"; }

std::string url::host() const {
    if (!m_record.host) return {};
    if (!m_record.port) return m_record.host->serialized;
    return m_record.host->serialized + ":" + std::to_string(*m_record.port);
}

std::string url::hostname() const { return m_record.host ? m_record.host->serialized : std::string{}; }

std::string url::port() const { return m_record.port ? std::to_string(*m_record.port) : std::string{}; }

std::string url::pathname() const { return serialize_path(m_record); }

std::string url::search() const {
    if (!m_record.query || m_record.query->empty()) return {};
    return "?" + *m_record.query;
}

std::string url::hash() const {
    if (!m_record.fragment || m_record.fragment->empty()) return {};
    return "#" + *m_record.fragment;
}

std::string url::origin() const {
    if (m_record.scheme == "blob") {
        // A blob URL carries the origin of the http(s) URL that its path spells out.
        const auto inner = basic_parse(serialize_path(m_record));
        if (inner && (inner->scheme == "http" || inner->scheme == "https")) return serialize_origin(*inner);
        return "null";
    }
    return serialize_origin(m_record);
}

}  // namespace ormel::url
