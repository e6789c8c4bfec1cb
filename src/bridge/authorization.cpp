#include "bridge/authorization.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <type_traits>

#include "bridge/invoke.h"
#include "url/glob.h"

namespace ormel::bridge {

namespace {

constexpr std::string_view extension_prefix = "plugin:";

// The static is initialised on the first call, which C++ makes thread-safe, so callers may hold
// the returned reference for as long as the program runs.
const url::url& shell_page() {
    // Parsed once: every call compares against the same record.
    static const url::url parsed = [] {
        auto address = url::url::parse(shell_page_address);
        if (!address) std::abort();  // a constant that always parses
        return *std::move(address);
    }();
    return parsed;
}

/// What a remote context's pattern says of an address when it cannot finish.
enum class on_work_limit { match, no_match };

bool context_matches(const manifest::execution_context& context, const caller_origin& origin, on_work_limit limit) {
    if (const auto* remote = std::get_if<manifest::remote_context>(&context)) {
        const auto* caller = std::get_if<remote_caller>(&origin);
        if (!caller) return false;
        const auto matched = remote->compiled.test(caller->address);
        if (!matched) return limit == on_work_limit::match;
        return *matched;
    }
    return std::holds_alternative<local_caller>(origin);
}

bool any_glob_matches(std::span<const std::string> patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [label](const std::string& p) { return url::glob::matches(p, label); });
}

}  // namespace

caller_origin classify_caller(const url::url& caller) {
    const url::url& own = shell_page();
    const bool same_host = caller.has_host() == own.has_host() && caller.hostname() == own.hostname();
    if (caller.scheme() == own.scheme() && same_host) return local_caller{};
    return remote_caller{caller};
}

access_result resolve_access(const manifest::permission_authority& authority, std::string_view command_key,
                             caller_labels labels, const caller_origin& origin) {
    if (const auto* denied = authority.denied_entries(command_key)) {
        const bool refused = std::ranges::any_of(*denied, [&origin](const manifest::resolved_entry& e) {
            return context_matches(e.context, origin, on_work_limit::match);
        });
        if (refused) return std::nullopt;
    }
    const auto* allowed = authority.allowed_entries(command_key);
    if (!allowed) return std::nullopt;
    std::vector<manifest::resolved_entry> kept;
    for (const manifest::resolved_entry& e : *allowed) {
        if (!context_matches(e.context, origin, on_work_limit::no_match)) continue;
        if (any_glob_matches(e.webview_patterns, labels.webview) ||
            any_glob_matches(e.window_patterns, labels.window)) {
            kept.push_back(e);
        }
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

std::optional<extension_command> split_command_key(std::string_view command_key) {
    if (!command_key.starts_with(extension_prefix)) return std::nullopt;
    const std::string_view rest = command_key.substr(extension_prefix.size());
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) return extension_command{rest, {}};
    const std::string_view after = rest.substr(bar + 1);
    // "plugin:a|b|c" gives extension "a" and command "b". Without a second bar find returns npos,
    // and substr then keeps everything after the first.
    return extension_command{rest.substr(0, bar), after.substr(0, after.find('|'))};
}

std::optional<std::string> permission_refusal(std::string_view command_key, bool is_extension_command,
                                              bool has_app_manifest, const access_result& access) {
    // An application without a permission manifest has its own commands let through here, even
    // when `access` is absent.
    if (!is_extension_command && !has_app_manifest) return std::nullopt;
    // The page must always be able to collect what a channel queued for it.
    if (command_key == channel_fetch_command || access) return std::nullopt;
    return "Command " + std::string(command_key) + " not allowed by ACL";
}

std::string missing_extension_text(std::string_view name) { return "plugin " + std::string(name) + " not found"; }

std::string missing_command_text(std::string_view command) { return "Command " + std::string(command) + " not found"; }

}  // namespace ormel::bridge
