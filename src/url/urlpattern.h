#pragma once
// URL Pattern: matching URLs against patterns such as "https://*.example.com/users/:id".
//
// A pattern has eight components (protocol, username, password, hostname, port, pathname, search,
// hash); each is compiled to a regular expression after its fixed text is canonicalized the way
// the URL parser writes URLs. Construction fails on any invalid pattern; matching never throws
// and reports an input that is not a URL as "no match".

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "regex_engine.h"
#include "url.h"
#include "urlpattern_component.h"
#include "urlpattern_error.h"

namespace ormel::url {

/// The components of a URL that a pattern matches, in the order they appear in a URL.
enum class url_component { protocol, username, password, hostname, port, pathname, search, hash };

inline constexpr std::array<url_component, 8> url_components = {
    url_component::protocol, url_component::username, url_component::password, url_component::hostname,
    url_component::port,     url_component::pathname, url_component::search,   url_component::hash,
};

/// The component's name as the URL API spells it ("protocol", "hostname", ...).
[[nodiscard]] std::string_view component_name(url_component component);

/// A pattern or an input given component by component; absent members are not given.
struct url_pattern_init {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
    std::optional<std::string> base_url;

    [[nodiscard]] std::optional<std::string>& operator[](url_component component);
    [[nodiscard]] const std::optional<std::string>& operator[](url_component component) const;
    friend bool operator==(const url_pattern_init&, const url_pattern_init&) = default;
};

struct url_pattern_options {
    /// Match pathname, search and hash without regard to case.
    bool ignore_case = false;
};

/// One component of a match: the component's text and each group's value (absent when an
/// optional group did not take part), in the order of the pattern's groups.
struct component_match {
    std::string input;
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

/// What a match was asked with: a URL string or an init, then the base URL string if one was given.
using pattern_input = std::variant<std::string, url_pattern_init>;

struct url_pattern_result {
    std::vector<pattern_input> inputs;
    std::array<component_match, 8> components;

    [[nodiscard]] const component_match& operator[](url_component component) const {
        return components[static_cast<std::size_t>(component)];
    }
};

/// A match: a result, or none when the input does not match or is not a URL.
using pattern_match = std::optional<url_pattern_result>;

/// A compiled URL pattern. Copies share the compiled expressions; matching is const and may run
/// on several threads at once.
class url_pattern {
public:
    /// From a pattern string; a relative pattern needs `base_url`.
    [[nodiscard]] static std::expected<url_pattern, pattern_error> create(
        std::string_view input, std::optional<std::string_view> base_url = std::nullopt,
        url_pattern_options options = {}, const regex::engine& engine = regex::default_engine());

    /// From components; a component not given matches anything unless `base_url` fills it in.
    [[nodiscard]] static std::expected<url_pattern, pattern_error> create(
        const url_pattern_init& init, url_pattern_options options = {},
        const regex::engine& engine = regex::default_engine());

    /// Matches a URL string, resolved against `base_url` when given. Fails only when a regular
    /// expression runs out of its work limit.
    [[nodiscard]] std::expected<pattern_match, pattern_error> exec(
        std::string_view input, std::optional<std::string_view> base_url = std::nullopt) const;

    /// Matches components; absent ones are empty, and `base_url` of the init fills them in.
    [[nodiscard]] std::expected<pattern_match, pattern_error> exec(const url_pattern_init& input) const;

    /// Matches an already parsed URL.
    [[nodiscard]] std::expected<pattern_match, pattern_error> exec(const url& input) const;

    /// Whether `exec` with the same arguments gives a match.
    [[nodiscard]] std::expected<bool, pattern_error> test(
        std::string_view input, std::optional<std::string_view> base_url = std::nullopt) const;
    [[nodiscard]] std::expected<bool, pattern_error> test(const url_pattern_init& input) const;
    [[nodiscard]] std::expected<bool, pattern_error> test(const url& input) const;

    /// The canonical pattern string of a component.
    [[nodiscard]] std::string_view component_pattern(url_component component) const {
        return m_components[static_cast<std::size_t>(component)].pattern_string;
    }

    /// Whether any component has a hand-written regexp group.
    [[nodiscard]] bool has_regexp_groups() const;

private:
    explicit url_pattern(std::array<pattern_component, 8> components) : m_components(std::move(components)) {}

    [[nodiscard]] std::expected<pattern_match, pattern_error> match_values(const std::array<std::string, 8>& values,
                                                                           std::vector<pattern_input> inputs) const;

    std::array<pattern_component, 8> m_components;
};

}  // namespace ormel::url
