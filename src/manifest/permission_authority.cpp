/*
 * Answers permission lookups over a catalogue and resolved tables that the authority owns.
 * Catalogue lookups find the family first and then search inside it, while the table lookups share
 * one template; in both, null means that nothing was found.
 */
#include "manifest/permission_authority.h"

namespace ormel::manifest {

std::expected<remote_context, url::pattern_error> remote_context::compile(std::string pattern) {
    // Compiles from a copy or view of the text, which is moved into the result only once
    // compilation has succeeded.
    auto compiled = url::url_pattern::create(pattern);
    if (!compiled) {
        return std::unexpected(std::move(compiled.error()));
    }
    return remote_context{std::move(pattern), std::move(*compiled)};
}

permission_authority::permission_authority(permission_catalogue catalogue, resolved_tables tables)
    : m_catalogue(std::move(catalogue)), m_tables(std::move(tables)) {}

const family_manifest* permission_authority::find_family(std::string_view family_key) const {
    return manifest::find_family(m_catalogue, family_key);
}

const permission* permission_authority::find_permission(std::string_view family_key,
                                                        std::string_view identifier) const {
    // An unknown family and an unknown identifier both give null, so a caller cannot tell them
    // apart.
    const auto* family = find_family(family_key);
    return family == nullptr ? nullptr : manifest::find_permission(*family, identifier);
}

const permission_set* permission_authority::find_set(std::string_view family_key, std::string_view identifier) const {
    const auto* family = find_family(family_key);
    return family == nullptr ? nullptr : manifest::find_set(*family, identifier);
}

namespace {

// The string-keyed maps use std::less<>, so a string_view is compared directly without building a
// std::string. The pointer refers into the map and must not outlive its entry.
template <class Map, class Key>
const typename Map::mapped_type* find_in(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

const std::vector<resolved_entry>* permission_authority::allowed_entries(std::string_view command_key) const {
    return find_in(m_tables.allowed_commands, command_key);
}

const std::vector<resolved_entry>* permission_authority::denied_entries(std::string_view command_key) const {
    return find_in(m_tables.denied_commands, command_key);
}

const resolved_scope* permission_authority::command_scope(std::uint64_t scope_id) const {
    return find_in(m_tables.command_scopes, scope_id);
}

const resolved_scope* permission_authority::global_scope(std::string_view family_key) const {
    return find_in(m_tables.global_scopes, family_key);
}

// With empty tables, the four table lookups return null for whatever key is asked.
permission_authority make_permission_authority() {
    return permission_authority(make_permission_catalogue(), resolved_tables{});
}

}  // namespace ormel::manifest
