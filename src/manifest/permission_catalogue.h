#pragma once
// The permission catalogue: for each command family, the permissions that exist (each allows or
// denies one command, or carries a scope) and the family's default set. The catalogue names what
// could be granted; it grants nothing by itself.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ormel::manifest {

/// One permission of a family.
struct permission {
    std::string identifier;                     ///< short identifier, unique in its family
    std::vector<std::string> allowed_commands;  ///< command names, without the family
    std::vector<std::string> denied_commands;
    std::optional<std::vector<nlohmann::json>> scope_allow;
    std::optional<std::vector<nlohmann::json>> scope_deny;
    std::optional<std::vector<std::string>> platforms;  ///< absent: every platform
    std::optional<std::uint64_t> version;               ///< positive when present
    std::optional<std::string> description;

    bool operator==(const permission&) const = default;
};

/// A named set of permissions. Members are short identifiers of the same family, or, in the
/// family "core", full identifiers of other families' default sets.
struct permission_set {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;  ///< in their stored order

    bool operator==(const permission_set&) const = default;
};

/// Everything the catalogue holds for one family.
struct family_manifest {
    std::optional<permission_set> default_set;
    std::map<std::string, permission, std::less<>> permissions;  ///< by short identifier
    std::map<std::string, permission_set, std::less<>> sets;     ///< further sets; none here
    std::optional<nlohmann::json> global_scope_schema;
};

/// Families by family key ("core", "core:window", "opener", ...). std::less over std::string
/// compares bytes as unsigned values, so every map here is in byte order of its keys.
using permission_catalogue = std::map<std::string, family_manifest, std::less<>>;

/// The identifier of the default set of every family.
inline constexpr std::string_view default_set_identifier = "default";

/// The complete catalogue of this program: eleven families, 351 permissions.
[[nodiscard]] permission_catalogue make_permission_catalogue();

/// The permission identifier for a command: `prefix` ("allow" or "deny"), "-", and the command
/// with every "_" turned into "-" ("set_title" gives "allow-set-title").
[[nodiscard]] std::string command_permission_identifier(std::string_view prefix, std::string_view command);

/// The command key under which a page calls `command` of `family_key`: "plugin:", the family key
/// without its "core:" prefix, "|", the command ("core:window", "set_title" gives
/// "plugin:window|set_title").
[[nodiscard]] std::string command_key(std::string_view family_key, std::string_view command);

/// The family stored under exactly `family_key`, or null.
[[nodiscard]] const family_manifest* find_family(const permission_catalogue& catalogue, std::string_view family_key);

/// The permission stored under exactly `identifier` in `family`, or null.
[[nodiscard]] const permission* find_permission(const family_manifest& family, std::string_view identifier);

/// The set named exactly `identifier` in `family` (the default set or a further set), or null.
[[nodiscard]] const permission_set* find_set(const family_manifest& family, std::string_view identifier);

/// The permission or set named by a full identifier, "family key:short identifier" (the family
/// key is everything before the last ":"), or null.
[[nodiscard]] const permission* find_permission(const permission_catalogue& catalogue,
                                                std::string_view full_identifier);
[[nodiscard]] const permission_set* find_set(const permission_catalogue& catalogue, std::string_view full_identifier);

}  // namespace ormel::manifest
