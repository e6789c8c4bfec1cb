/*
 * Compiles a URL pattern into eight regular expressions and matches URLs against them. Pattern
 * text is split into an init, normalized by process_init, filled out with wildcards and compiled
 * component by component. For matching, the exec overloads reduce their input to eight strings,
 * and match_values runs each one against the expression at the same index. The enum order ties the
 * arrays together, so an index means the same component in values, expressions and results.
 */
#include "urlpattern.h"

#include "urlpattern_canonicalize.h"
#include "urlpattern_constructor_string.h"
#include "urlpattern_init.h"

namespace ormel::url {
namespace {

// Works as an array index because the enumerators count up from 0: protocol is 0 and hash is 7.
// The names table, values_of and url_components must keep this same order.
[[nodiscard]] std::size_t index_of(url_component component) { return static_cast<std::size_t>(component); }

// A hostname pattern that starts with a bracket (possibly grouped or escaped) is an IPv6 address.
[[nodiscard]] bool is_ipv6_hostname_pattern(std::string_view input) {
    if (input.size() < 2) return false;
    if (input[0] == '[') return true;
    return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

// An absent host, port, query or fragment becomes an empty string, so a component pattern has to
// accept empty text to match a URL without that part.
[[nodiscard]] std::array<std::string, 8> values_of(const url_record& record) {
    return {
        record.scheme,
        record.username,
        record.password,
        record.host ? record.host->serialized : std::string(),
        record.port ? std::to_string(*record.port) : std::string(),
        serialize_path(record),
        record.query.value_or(std::string()),
        record.fragment.value_or(std::string()),
    };
}

}  // namespace

std::string_view component_name(url_component component) {
    static constexpr std::array<std::string_view, 8> names = {"protocol", "username", "password", "hostname",
                                                              "port",     "pathname", "search",   "hash"};
    return names[index_of(component)];
}

std::optional<std::string>& url_pattern_init::operator[](url_component component) {
    // Casting const away is allowed because *this is not const here; as_const only selects the
    // overload below, which keeps the switch in one place.
    return const_cast<std::optional<std::string>&>(std::as_const(*this)[component]);
}

const std::optional<std::string>& url_pattern_init::operator[](url_component component) const {
    switch (component) {
        case url_component::protocol: return protocol;
        case url_component::username: return username;
        case url_component::password: return password;
        case url_component::hostname: return hostname;
        case url_component::port: return port;
        case url_component::pathname: return pathname;
        case url_component::search: return search;
        case url_component::hash: break;
    }
    return hash;
}

std::expected<url_pattern, pattern_error> url_pattern::create(std::string_view input,
                                                              std::optional<std::string_view> base_url,
                                                              url_pattern_options options,
                                                              const regex::engine& engine) {
    auto init = parse_constructor_string(input, engine);
    if (!init) return std::unexpected(init.error());
    // Without a protocol the parser has read the string as relative, so a base must supply the
    // missing parts. The base is only stored in the init here; process_init receives it with the
    // rest.
    if (!base_url && !init->protocol) return std::unexpected(pattern_error{"a relative pattern needs a base URL"});
    if (base_url) init->base_url = std::string(*base_url);
    return create(*init, options, engine);
}

std::expected<url_pattern, pattern_error> url_pattern::create(const url_pattern_init& init, url_pattern_options options,
                                                              const regex::engine& engine) {
    // The defaults passed here are absent rather than empty, so that a component that was not
    // given is still absent afterwards and can become the wildcard "*". exec passes empty strings
    // instead.
    auto processed = process_init(init, init_type::pattern, url_pattern_init{});
    if (!processed) return std::unexpected(processed.error());
    for (const auto component : url_components) {
        auto& value = (*processed)[component];
        if (!value) value = "*";
    }
    // A pattern's default port is written as no port, the way URLs write it.
    if (is_special_scheme(*processed->protocol)) {
        // For "https" and "443" the port becomes "", which is also what values_of yields for a URL
        // whose record holds no port. The comparison is on the exact text, so "443*" stays as it
        // is.
        const auto port = default_port(*processed->protocol);
        if (port && *processed->port == std::to_string(*port)) processed->port = "";
    }

    std::array<pattern_component, 8> components;
    // Stores the compiled component at its own index and returns an error only on failure, so a
    // set optional at the call sites below means stop.
    const auto compile = [&](url_component component, encoding_callback encode,
                             const component_options& component_options) -> std::optional<pattern_error> {
        auto compiled = compile_component(*(*processed)[component], encode, component_options, engine);
        if (!compiled) {
            return pattern_error{"invalid " + std::string(component_name(component)) +
                                 " pattern: " + compiled.error().message};
        }
        components[index_of(component)] = std::move(*compiled);
        return std::nullopt;
    };
    component_options ignoring_case = default_options();
    ignoring_case.ignore_case = options.ignore_case;
    component_options pathname_ignoring_case = pathname_options();
    pathname_ignoring_case.ignore_case = options.ignore_case;

    if (auto error = compile(url_component::protocol, canonicalize_protocol, default_options()))
        return std::unexpected(*error);
    if (auto error = compile(url_component::username, canonicalize_username, default_options()))
        return std::unexpected(*error);
    if (auto error = compile(url_component::password, canonicalize_password, default_options()))
        return std::unexpected(*error);
    // A bracketed hostname gets a check of its characters only, because fixed text between groups
    // may be just a piece of an address, which a host parser would refuse.
    const encoding_callback hostname_encoding =
        is_ipv6_hostname_pattern(*processed->hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname;
    if (auto error = compile(url_component::hostname, hostname_encoding, hostname_options()))
        return std::unexpected(*error);
    if (auto error = compile(url_component::port, canonicalize_port_any, default_options()))
        return std::unexpected(*error);
    // Hierarchical pathnames are split at "/"; opaque ones ("mailto:...") are one string.
    const bool special = matches_special_scheme(components[index_of(url_component::protocol)]);
    // The protocol must already be compiled at this point, since its expression is tried on the
    // special schemes. "http{s}?" and "*" both count as special; a protocol such as "mailto" gets
    // the opaque form.
    if (auto error = special ? compile(url_component::pathname, canonicalize_pathname, pathname_ignoring_case)
                             : compile(url_component::pathname, canonicalize_opaque_pathname, ignoring_case))
        return std::unexpected(*error);
    if (auto error = compile(url_component::search, canonicalize_search, ignoring_case)) return std::unexpected(*error);
    if (auto error = compile(url_component::hash, canonicalize_hash, ignoring_case)) return std::unexpected(*error);
    return url_pattern(std::move(components));
}

std::expected<pattern_match, pattern_error> url_pattern::exec(std::string_view input,
                                                              std::optional<std::string_view> base_url) const {
    std::vector<pattern_input> inputs{std::string(input)};
    std::optional<url> base;
    if (base_url) {
        auto parsed = url::parse(*base_url);
        if (!parsed) return pattern_match{};
        base = std::move(*parsed);
        inputs.emplace_back(std::string(*base_url));
    }
    auto parsed = url::parse(input, base ? &*base : nullptr);
    if (!parsed) return pattern_match{};
    return match_values(values_of(parsed->record()), std::move(inputs));
}

std::expected<pattern_match, pattern_error> url_pattern::exec(const url_pattern_init& input) const {
    url_pattern_init empty;
    // Empty defaults make absent components come out as "" instead of staying absent, which the
    // dereference in the loop below depends on.
    for (const auto component : url_components) empty[component] = "";
    auto processed = process_init(input, init_type::url, empty);
    // An init that does not describe a URL matches nothing.
    if (!processed) return pattern_match{};
    std::array<std::string, 8> values;
    for (const auto component : url_components) values[index_of(component)] = std::move(*(*processed)[component]);
    return match_values(values, {input});
}

std::expected<pattern_match, pattern_error> url_pattern::exec(const url& input) const {
    return match_values(values_of(input.record()), {std::string(input.href())});
}

// Goes through the components in order and stops at the first that fails to match, so later
// expressions are not run. A failure in the outer layer of a match result comes from the engine
// and becomes an error; an empty inner optional is a plain mismatch and becomes an empty
// pattern_match.
std::expected<pattern_match, pattern_error> url_pattern::match_values(const std::array<std::string, 8>& values,
                                                                      std::vector<pattern_input> inputs) const {
    url_pattern_result result;
    result.inputs = std::move(inputs);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const pattern_component& component = m_components[i];
        auto matched = component.regex->match(values[i]);
        if (!matched) {
            return std::unexpected(pattern_error{"matching the " + std::string(component_name(url_components[i])) +
                                                 " failed: " + matched.error().message});
        }
        if (!matched->has_value()) return pattern_match{};
        const regex::captures& captures = **matched;
        component_match& out = result.components[i];
        out.input = values[i];
        out.groups.reserve(component.group_names.size());
        for (std::size_t g = 0; g < component.group_names.size(); ++g) {
            // Group and capture numbers can differ, because a regexp group may hold named groups
            // that capture too. For "(a(?<x>b)):id" group_captures is {0, 2}, so id, the second
            // group, is read from capture 2.
            const std::size_t capture = component.group_captures[g];
            std::optional<std::string> value;
            // A group that took no part stays nullopt, which callers can tell from a group that
            // matched empty text.
            if (capture < captures.size() && captures[capture]) value = std::string(*captures[capture]);
            out.groups.emplace_back(component.group_names[g], std::move(value));
        }
    }
    return result;
}

// Runs the full exec and drops the result. An engine failure is passed on as an error, so it is
// not mistaken for a mismatch.
std::expected<bool, pattern_error> url_pattern::test(std::string_view input,
                                                     std::optional<std::string_view> base_url) const {
    auto result = exec(input, base_url);
    if (!result) return std::unexpected(result.error());
    return result->has_value();
}

std::expected<bool, pattern_error> url_pattern::test(const url_pattern_init& input) const {
    auto result = exec(input);
    if (!result) return std::unexpected(result.error());
    return result->has_value();
}

std::expected<bool, pattern_error> url_pattern::test(const url& input) const {
    auto result = exec(input);
    if (!result) return std::unexpected(result.error());
    return result->has_value();
}

bool url_pattern::has_regexp_groups() const {
    for (const auto& component : m_components) {
        if (component.has_regexp_groups) return true;
    }
    return false;
}

}  // namespace ormel::url
