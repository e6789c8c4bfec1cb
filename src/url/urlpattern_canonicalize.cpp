#include "urlpattern_canonicalize.h"

#include "code_points.h"
#include "url.h"

namespace ormel::url {
namespace {

// The special URL that component text is parsed into, so that hosts get the special-scheme
// treatment (IDNA, "\" as "/").
[[nodiscard]] const url_record& dummy_url() {
    static const url_record record = [] {
        auto parsed = basic_parse("https://dummy.invalid/");
        return parsed ? std::move(*parsed) : url_record{};
    }();
    return record;
}

[[nodiscard]] std::unexpected<pattern_error> invalid(std::string_view what, std::string_view value) {
    return std::unexpected(pattern_error{"invalid " + std::string(what) + " '" + std::string(value) + "'"});
}

}  // namespace

std::expected<std::string, pattern_error> canonicalize_protocol(std::string_view value) {
    if (value.empty()) return std::string();
    // Parsing a whole dummy URL rather than using the scheme state override, whose extra rules
    // exist for the protocol setter only.
    auto parsed = basic_parse(std::string(value) + "://dummy.invalid/");
    if (!parsed) return invalid("protocol", value);
    return std::move(parsed->scheme);
}

std::expected<std::string, pattern_error> canonicalize_username(std::string_view value) {
    return percent_encode(value, encode_set::userinfo);
}

std::expected<std::string, pattern_error> canonicalize_password(std::string_view value) {
    return percent_encode(value, encode_set::userinfo);
}

std::expected<std::string, pattern_error> canonicalize_hostname(std::string_view value) {
    if (value.empty()) return std::string();
    url_record record = dummy_url();
    if (!basic_parse_with_override(value, record, parser_state::hostname)) return invalid("hostname", value);
    return record.host ? record.host->serialized : std::string();
}

std::expected<std::string, pattern_error> canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (const char c : value) {
        if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
        result += to_ascii_lower(c);
    }
    return result;
}

std::expected<std::string, pattern_error> canonicalize_port(std::string_view value,
                                                            std::optional<std::string_view> protocol) {
    if (value.empty()) return std::string();
    // A fresh record without a scheme, so that no port counts as a default one unless the
    // protocol is known: the pattern "443*" keeps its "443".
    url_record record;
    if (protocol) record.scheme = std::string(*protocol);
    // A port that does not start with a digit is no port. The parser's port state, when asked to
    // parse just a port, stops quietly at a non-digit and would read "invalid80" as no port at
    // all rather than as a failure, so that case is refused here first.
    const auto first = value.find_first_not_of("\t\n\r");
    if (first == std::string_view::npos) return std::string();
    if (value[first] < '0' || value[first] > '9') return invalid("port", value);
    if (!basic_parse_with_override(value, record, parser_state::port)) return invalid("port", value);
    return record.port ? std::to_string(*record.port) : std::string();
}

std::expected<std::string, pattern_error> canonicalize_port_any(std::string_view value) {
    return canonicalize_port(value, std::nullopt);
}

std::expected<std::string, pattern_error> canonicalize_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    // A relative pathname is parsed behind a throw-away "/-" segment, so that its leading dot
    // segments are not resolved away, and the two characters are cut off again afterwards.
    const bool leading_slash = value.front() == '/';
    const std::string modified = (leading_slash ? std::string() : std::string("/-")) + std::string(value);
    url_record record = dummy_url();
    record.path = std::vector<std::string>{};
    if (!basic_parse_with_override(modified, record, parser_state::path_start)) return invalid("pathname", value);
    std::string result = serialize_path(record);
    if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
    return result;
}

std::expected<std::string, pattern_error> canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    url_record record;
    record.path = std::string();
    if (!basic_parse_with_override(value, record, parser_state::opaque_path)) return invalid("pathname", value);
    return serialize_path(record);
}

std::expected<std::string, pattern_error> canonicalize_search(std::string_view value) {
    if (value.empty()) return std::string();
    url_record record;
    record.query = std::string();
    if (!basic_parse_with_override(value, record, parser_state::query)) return invalid("search", value);
    return record.query.value_or(std::string());
}

std::expected<std::string, pattern_error> canonicalize_hash(std::string_view value) {
    if (value.empty()) return std::string();
    url_record record;
    record.fragment = std::string();
    if (!basic_parse_with_override(value, record, parser_state::fragment)) return invalid("hash", value);
    return record.fragment.value_or(std::string());
}

}  // namespace ormel::url
