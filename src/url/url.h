#pragma once
// A WHATWG URL record, its parser and its serializer.
//
// The record is a plain value: parse once, then read components as views into it. The basic
// parser with a state override is exposed because URL Pattern canonicalizes each component by
// running the parser from a given state on a scratch record.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ormel::url {

/// Why a parse failed. The URL Standard calls every such case "failure"; the reason is kept for
/// diagnostics only.
struct parse_error {
    std::string reason;
};

/// The kind of host a record carries.
enum class host_kind { domain, ipv4, ipv6, opaque, empty };

/// A parsed host: its kind and its serialization (IPv6 with brackets).
struct host {
    host_kind kind = host_kind::empty;
    std::string serialized;
};

/// The states of the basic URL parser that can be used as a state override.
enum class parser_state {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    hostname,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

/// A URL record as the URL Standard defines it.
struct url_record {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<url::host> host;
    std::optional<std::uint16_t> port;
    /// A list of segments, or one opaque path string (`mailto:`, `data:`, `javascript:`).
    std::variant<std::vector<std::string>, std::string> path = std::vector<std::string>{};
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    [[nodiscard]] bool has_opaque_path() const { return path.index() == 1; }
    [[nodiscard]] bool is_special() const;
    [[nodiscard]] bool includes_credentials() const { return !username.empty() || !password.empty(); }
};

/// A parsed absolute URL with its serialization computed once.
class url {
public:
    /// Parses `input` against an optional `base`, as the API URL parser does. Input that is not
    /// well-formed UTF-8 is read with U+FFFD in place of each ill-formed sequence. Never throws
    /// on any input.
    [[nodiscard]] static std::expected<url, parse_error> parse(std::string_view input, const url* base = nullptr);
    [[nodiscard]] static std::expected<url, parse_error> parse(std::string_view input, std::string_view base);

    [[nodiscard]] const url_record& record() const { return m_record; }

    // The components as the URL API names them.
    [[nodiscard]] std::string_view href() const { return m_href; }
    [[nodiscard]] std::string protocol() const;  // scheme + ":"
    [[nodiscard]] std::string_view scheme() const { return m_record.scheme; }
    [[nodiscard]] std::string_view username() const { return m_record.username; }
    [[nodiscard]] std::string_view password() const { return m_record.password; }
    [[nodiscard]] std::string host() const;      // hostname plus ":" port when a port is set
    [[nodiscard]] std::string hostname() const;  // "" when there is no host
    [[nodiscard]] std::string port() const;      // "" when there is no port
    [[nodiscard]] std::string pathname() const;
    [[nodiscard]] std::string search() const;  // "" or "?" + query (empty query gives "")
    [[nodiscard]] std::string hash() const;    // "" or "#" + fragment
    [[nodiscard]] bool has_host() const { return m_record.host.has_value(); }

    /// The ASCII serialization of the origin: "scheme://host[:port]" for a tuple origin,
    /// "null" for an opaque one.
    [[nodiscard]] std::string origin() const;

    /// Only the library can name the key, so only it can make a `url`; the constructor is
    /// public so that a result can be built in place.
    class construction_key {
        friend class url;
        explicit construction_key() = default;
    };
    explicit url(construction_key) {}

private:
    url_record m_record;
    std::string m_href;
};

/// The basic URL parser of the URL Standard. With `state_override`, parses into `record` from
/// that state (URL Pattern's canonicalization uses this); without it, returns a new record.
/// When an override returns early without failure, the record is left as the standard says;
/// a hostname with a port, or an empty host for a record with credentials or a port, fails.
/// States that need a base URL (no scheme, relative, relative slash) fail, as no base is given.
[[nodiscard]] std::expected<url_record, parse_error> basic_parse(std::string_view input,
                                                                 const url_record* base = nullptr);
[[nodiscard]] std::expected<void, parse_error> basic_parse_with_override(std::string_view input, url_record& record,
                                                                         parser_state state_override);

/// The URL serializer.
[[nodiscard]] std::string serialize(const url_record& record, bool exclude_fragment = false);

/// The URL path serializer.
[[nodiscard]] std::string serialize_path(const url_record& record);

/// The host parser; `is_opaque` is true for non-special schemes.
[[nodiscard]] std::expected<host, parse_error> parse_host(std::string_view input, bool is_opaque);

/// Domain to ASCII with the URL Standard's UTS #46 flags; `be_strict` as the standard says.
/// Without `be_strict`, an all-ASCII domain is only lower-cased: its "xn--" labels are taken as
/// written, as browsers do. Fails on an empty result.
[[nodiscard]] std::expected<std::string, parse_error> domain_to_ascii(std::string_view domain, bool be_strict = false);

/// The percent-encode sets of the URL Standard.
enum class encode_set { c0_control, fragment, query, special_query, path, userinfo, component, form_urlencoded };

/// UTF-8 percent-encodes `input` with `set`; with `space_as_plus`, space becomes "+". Every
/// non-ASCII byte is encoded as it is, so ill-formed UTF-8 is kept byte for byte.
[[nodiscard]] std::string percent_encode(std::string_view input, encode_set set, bool space_as_plus = false);

/// Percent-decodes bytes; invalid sequences are kept as they are.
[[nodiscard]] std::string percent_decode(std::string_view input);

/// The name-value pairs of an application/x-www-form-urlencoded string such as a query: "+"
/// reads as a space, percent-escapes are decoded, ill-formed UTF-8 becomes U+FFFD.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input);

/// The application/x-www-form-urlencoded serialization of `entries`.
[[nodiscard]] std::string serialize_form_urlencoded(const std::vector<std::pair<std::string, std::string>>& entries);

/// The default port of a special scheme, if it has one.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

/// Whether `scheme` is one of the special schemes.
[[nodiscard]] bool is_special_scheme(std::string_view scheme);

}  // namespace ormel::url
