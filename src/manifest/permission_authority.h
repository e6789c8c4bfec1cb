#pragma once
// The permission authority: the permission catalogue and the resolved capability tables that
// call authorization consults on every page call.
//
// All of it is built once with the manifest and only read afterwards, so it takes no lock: any
// thread may read it, and no lock is ever held while a call's origin is matched against a URL
// Pattern. No command of this program reads a scope, so no decoded scope is kept either.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/permission_catalogue.h"
#include "url/urlpattern.h"

namespace ormel::manifest {

/// A grant that applies to the shell's own pages.
struct local_context {
    bool operator==(const local_context&) const = default;
};

/// A grant that applies to pages whose address matches a URL pattern.
struct remote_context {
    std::string pattern;        ///< the pattern's text
    url::url_pattern compiled;  ///< its compiled form

    /// The context for `pattern`, compiled; an invalid pattern is the error.
    [[nodiscard]] static std::expected<remote_context, url::pattern_error> compile(std::string pattern);
};

/// Where the caller of a granted or denied command must come from.
using execution_context = std::variant<local_context, remote_context>;

/// One element of the allowed or denied list of a command key.
struct resolved_entry {
    execution_context context;
    std::vector<std::string> window_patterns;   ///< globs over window labels
    std::vector<std::string> webview_patterns;  ///< globs over web-view labels
    std::optional<std::uint64_t> scope_id;      ///< key into the command scopes
};

/// The scope values that apply to a command: what it may and may not reach.
struct resolved_scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

/// The key of the global scope of the application's own commands.
inline constexpr std::string_view app_acl_key = "__app-acl__";

/// The resolved capability tables. Empty for this program: no page is granted any command.
struct resolved_tables {
    std::map<std::string, std::vector<resolved_entry>, std::less<>> allowed_commands;  ///< by command key
    std::map<std::string, std::vector<resolved_entry>, std::less<>> denied_commands;   ///< by command key
    std::map<std::uint64_t, resolved_scope> command_scopes;                            ///< by scope id
    std::map<std::string, resolved_scope, std::less<>> global_scopes;                  ///< by family key
    /// Whether the application has a permission manifest for its own commands.
    bool has_app_manifest = false;
};

/// The catalogue and the resolved tables, with their lookups.
class permission_authority {
public:
    /// An authority with an empty catalogue and empty tables.
    permission_authority() : permission_authority({}, {}) {}

    /// An authority over `catalogue` and `tables`.
    permission_authority(permission_catalogue catalogue, resolved_tables tables);

    [[nodiscard]] const permission_catalogue& catalogue() const { return m_catalogue; }
    [[nodiscard]] const resolved_tables& tables() const { return m_tables; }

    /// Lookups in the catalogue by exact key.
    [[nodiscard]] const family_manifest* find_family(std::string_view family_key) const;
    [[nodiscard]] const permission* find_permission(std::string_view family_key, std::string_view identifier) const;
    [[nodiscard]] const permission_set* find_set(std::string_view family_key, std::string_view identifier) const;

    /// The entries stored under `command_key`, or null when the key has none.
    [[nodiscard]] const std::vector<resolved_entry>* allowed_entries(std::string_view command_key) const;
    [[nodiscard]] const std::vector<resolved_entry>* denied_entries(std::string_view command_key) const;

    /// The scope stored under a scope id, or under a family key (`app_acl_key` for the
    /// application's own commands); null when there is none.
    [[nodiscard]] const resolved_scope* command_scope(std::uint64_t scope_id) const;
    [[nodiscard]] const resolved_scope* global_scope(std::string_view family_key) const;

    /// Whether the application has a permission manifest for its own commands.
    [[nodiscard]] bool has_app_manifest() const { return m_tables.has_app_manifest; }

private:
    permission_catalogue m_catalogue;
    resolved_tables m_tables;
};

/// This program's authority: the complete catalogue and empty resolved tables.
[[nodiscard]] permission_authority make_permission_authority();

}  // namespace ormel::manifest
