/*
 * Builds a set of components by laying three sources over each other: the defaults, then a parsed
 * base URL, then the components the init gives itself. process_init applies them in that order, so
 * a later source overwrites an earlier one. The small helpers branch on init_type: pattern text is
 * escaped or kept as written, while text an init gives for a URL is canonicalized. The first
 * failure ends the run and comes back as a pattern_error.
 */
#include "urlpattern_init.h"

#include "urlpattern_canonicalize.h"
#include "urlpattern_parser.h"

namespace ormel::url {
namespace {

// Base URL text is literal, so in a pattern its syntax characters get a backslash: "/a+b" becomes
// "/a\+b" and still stands for a plus sign.
[[nodiscard]] std::string process_base_url_string(std::string_view input, init_type type) {
    if (type != init_type::pattern) return std::string(input);
    return escape_pattern_string(input);
}

// Tells process_init whether to leave a pathname alone or join it to the base directory. Empty
// text counts as relative, so with a base path of "/a/b" it turns into "/a/".
[[nodiscard]] bool is_absolute_pathname(std::string_view input, init_type type) {
    if (input.empty()) return false;
    if (input[0] == '/') return true;
    // Backslash and brace are not syntax in an input, so "{/x" is relative there.
    if (type == init_type::url) return false;
    if (input.size() < 2) return false;
    // "\/" and "{/" also start at the root in a pattern.
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

using canonicalizer = std::expected<std::string, pattern_error> (*)(std::string_view);

// For a pattern the text is kept as written; for an input it is canonicalized.
[[nodiscard]] std::expected<std::string, pattern_error> process(std::string_view value, init_type type,
                                                                canonicalizer canonicalize) {
    if (type == init_type::pattern) return std::string(value);
    return canonicalize(value);
}

[[nodiscard]] std::string_view strip_prefix(std::string_view value, char c) {
    if (!value.empty() && value.front() == c) value.remove_prefix(1);
    return value;
}

[[nodiscard]] std::string_view strip_suffix(std::string_view value, char c) {
    if (!value.empty() && value.back() == c) value.remove_suffix(1);
    return value;
}

}  // namespace

std::expected<url_pattern_init, pattern_error> process_init(const url_pattern_init& init, init_type type,
                                                            const url_pattern_init& defaults) {
    url_pattern_init result = defaults;
    // The result carries components only, even if the defaults hold a base URL.
    result.base_url.reset();
    std::optional<url_record> base;
    if (init.base_url) {
        auto parsed = basic_parse(*init.base_url);
        if (!parsed) return std::unexpected(pattern_error{"invalid base URL '" + *init.base_url + "'"});
        base = std::move(*parsed);
        const url_record& b = *base;
        // The base fills in each component that the init leaves out, but only up to the first
        // component the init does give: "https://a/b" as base with a hostname keeps nothing after
        // the protocol.
        const bool given_protocol = init.protocol.has_value();
        const bool given_hostname = given_protocol || init.hostname.has_value();
        const bool given_port = given_hostname || init.port.has_value();
        const bool given_pathname = given_port || init.pathname.has_value();
        const bool given_search = given_pathname || init.search.has_value();
        const bool given_hash = given_search || init.hash.has_value();
        if (!given_protocol) result.protocol = process_base_url_string(b.scheme, type);
        // Credentials of a base URL never become part of a pattern.
        if (type != init_type::pattern && !given_port && !init.username)
            result.username = process_base_url_string(b.username, type);
        // The extra test on the username keeps a base password from being paired with a username
        // from the init.
        if (type != init_type::pattern && !given_port && !init.username && !init.password)
            result.password = process_base_url_string(b.password, type);
        if (!given_hostname)
            result.hostname = process_base_url_string(b.host ? b.host->serialized : std::string(), type);
        // A base without a port sets an empty string, which replaces a default port. Digits are
        // not pattern syntax, so nothing is escaped.
        if (!given_port) result.port = b.port ? std::to_string(*b.port) : std::string();
        if (!given_pathname) result.pathname = process_base_url_string(serialize_path(b), type);
        if (!given_search) result.search = process_base_url_string(b.query.value_or(std::string()), type);
        if (!given_hash) result.hash = process_base_url_string(b.fragment.value_or(std::string()), type);
    }

    if (init.protocol) {
        auto value = process(strip_suffix(*init.protocol, ':'), type, canonicalize_protocol);
        if (!value) return std::unexpected(value.error());
        result.protocol = std::move(*value);
    }
    if (init.username) {
        auto value = process(*init.username, type, canonicalize_username);
        if (!value) return std::unexpected(value.error());
        result.username = std::move(*value);
    }
    if (init.password) {
        auto value = process(*init.password, type, canonicalize_password);
        if (!value) return std::unexpected(value.error());
        result.password = std::move(*value);
    }
    if (init.hostname) {
        auto value = process(*init.hostname, type, canonicalize_hostname);
        if (!value) return std::unexpected(value.error());
        result.hostname = std::move(*value);
    }
    // Read only after base and init have settled the protocol, because the port and pathname steps
    // depend on it.
    const std::string protocol = result.protocol.value_or(std::string());
    if (init.port) {
        if (type == init_type::pattern) {
            result.port = *init.port;
        } else {
            // canonicalize_port also needs the protocol, so it does not fit the canonicalizer
            // signature that process takes.
            auto value = canonicalize_port(*init.port, protocol);
            if (!value) return std::unexpected(value.error());
            result.port = std::move(*value);
        }
    }
    if (init.pathname) {
        std::string pathname = *init.pathname;
        // A relative pathname is resolved against the base URL's directory.
        if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
            // The base path is escaped before joining, so both halves are pattern text. With
            // "/a/b" and pathname "c" the last slash is at index 2, substr(0, 3) gives "/a/", and
            // the result is "/a/c".
            const std::string base_path = process_base_url_string(serialize_path(*base), type);
            if (const auto slash = base_path.rfind('/'); slash != std::string::npos)
                pathname = base_path.substr(0, slash + 1) + pathname;
        }
        if (type == init_type::pattern) {
            result.pathname = std::move(pathname);
        } else {
            // Without a protocol the pathname is treated as for a special scheme such as https.
            auto value = (protocol.empty() || is_special_scheme(protocol)) ? canonicalize_pathname(pathname)
                                                                           : canonicalize_opaque_pathname(pathname);
            if (!value) return std::unexpected(value.error());
            result.pathname = std::move(*value);
        }
    }
    if (init.search) {
        // The leading '?' is a separator, not content, so "?q=1" and "q=1" give the same search.
        auto value = process(strip_prefix(*init.search, '?'), type, canonicalize_search);
        if (!value) return std::unexpected(value.error());
        result.search = std::move(*value);
    }
    if (init.hash) {
        auto value = process(strip_prefix(*init.hash, '#'), type, canonicalize_hash);
        if (!value) return std::unexpected(value.error());
        result.hash = std::move(*value);
    }
    return result;
}

}  // namespace ormel::url
