#include "manifest/permission_catalogue.h"

#include <array>
#include <span>

namespace ormel::manifest {
namespace {

// The command names of each family, in the order of their permission identifiers. Each command
// C gives the two permissions "allow-C" and "deny-C" (with "_" turned into "-"); nothing else of
// those permissions is stored, so the catalogue is these lists, not one record per permission.
constexpr std::string_view app_commands[] = {
    "app_hide",
    "app_show",
    "bundle_type",
    "default_window_icon",
    "exit",
    "fetch_data_store_identifiers",
    "fetch_profile_identifiers",
    "identifier",
    "name",
    "register_listener",
    "remove_data_store",
    "remove_listener",
    "remove_profile",
    "set_app_theme",
    "set_dock_visibility",
    "shell_version",
    "supports_multiple_windows",
    "version",
};
constexpr std::string_view event_commands[] = {
    "emit",
    "emit_to",
    "listen",
    "unlisten",
};
constexpr std::string_view image_commands[] = {
    "from_bytes", "from_path", "new", "rgba", "size",
};
constexpr std::string_view menu_commands[] = {
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};
constexpr std::string_view path_commands[] = {
    "basename",  "dirname", "extname",           "is_absolute",          "join",
    "normalize", "resolve", "resolve_directory", "resolve_external_bin",
};
constexpr std::string_view resources_commands[] = {
    "close",
};
constexpr std::string_view tray_commands[] = {
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_icon_templated",
    "set_icon_with_as_template",
    "set_menu",
    "set_native_icon",
    "set_show_menu_on_left_click",
    "set_show_menu_on_right_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
    "show_menu",
};
constexpr std::string_view webview_commands[] = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
};
constexpr std::string_view window_commands[] = {
    "activity_name",
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "scene_identifier",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_fullscreen_on_monitor",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};
constexpr std::string_view opener_commands[] = {
    "open_path",
    "open_url",
    "reveal_item_in_dir",
};

// The members of each default set, in their stored order.
constexpr std::string_view menu_defaults[] = {
    "allow-new",
    "allow-append",
    "allow-prepend",
    "allow-insert",
    "allow-remove",
    "allow-remove-at",
    "allow-items",
    "allow-get",
    "allow-popup",
    "allow-create-default",
    "allow-set-as-app-menu",
    "allow-set-as-window-menu",
    "allow-text",
    "allow-set-text",
    "allow-is-enabled",
    "allow-set-enabled",
    "allow-set-accelerator",
    "allow-set-as-windows-menu-for-nsapp",
    "allow-set-as-help-menu-for-nsapp",
    "allow-is-checked",
    "allow-set-checked",
    "allow-set-icon",
};
constexpr std::string_view tray_defaults[] = {
    "allow-new",
    "allow-get-by-id",
    "allow-remove-by-id",
    "allow-set-icon",
    "allow-set-menu",
    "allow-set-tooltip",
    "allow-set-title",
    "allow-set-visible",
    "allow-set-temp-dir-path",
    "allow-set-icon-templated",
    "allow-set-native-icon",
    "allow-set-show-menu-on-left-click",
    "allow-set-show-menu-on-right-click",
    "allow-show-menu",
    "allow-set-icon-as-template",
    "allow-set-icon-with-as-template",
};
constexpr std::string_view window_defaults[] = {
    "allow-get-all-windows",    "allow-scale-factor",
    "allow-inner-position",     "allow-outer-position",
    "allow-inner-size",         "allow-outer-size",
    "allow-is-fullscreen",      "allow-is-minimized",
    "allow-is-maximized",       "allow-is-focused",
    "allow-is-decorated",       "allow-is-resizable",
    "allow-is-maximizable",     "allow-is-minimizable",
    "allow-is-closable",        "allow-is-visible",
    "allow-is-enabled",         "allow-title",
    "allow-current-monitor",    "allow-primary-monitor",
    "allow-monitor-from-point", "allow-available-monitors",
    "allow-cursor-position",    "allow-theme",
    "allow-is-always-on-top",   "allow-activity-name",
    "allow-scene-identifier",   "allow-internal-toggle-maximize",
};
constexpr std::string_view core_defaults[] = {
    "core:path:default",  "core:event:default",     "core:window:default", "core:webview:default", "core:app:default",
    "core:image:default", "core:resources:default", "core:menu:default",   "core:tray:default",
};
constexpr std::string_view app_defaults[] = {
    "allow-version",         "allow-name",
    "allow-shell-version",   "allow-identifier",
    "allow-bundle-type",     "allow-register-listener",
    "allow-remove-listener", "allow-supports-multiple-windows",
};
constexpr std::string_view event_defaults[] = {
    "allow-listen",
    "allow-unlisten",
    "allow-emit",
    "allow-emit-to",
};
constexpr std::string_view image_defaults[] = {
    "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size",
};
constexpr std::string_view path_defaults[] = {
    "allow-resolve-directory",
    "allow-resolve-external-bin",
    "allow-resolve",
    "allow-normalize",
    "allow-join",
    "allow-dirname",
    "allow-extname",
    "allow-basename",
    "allow-is-absolute",
};
constexpr std::string_view resources_defaults[] = {
    "allow-close",
};
constexpr std::string_view webview_defaults[] = {
    "allow-get-all-webviews",
    "allow-webview-position",
    "allow-webview-size",
    "allow-internal-toggle-devtools",
};
constexpr std::string_view opener_defaults[] = {
    "allow-open-url",
    "allow-reveal-item-in-dir",
    "allow-default-urls",
};

// The scope of the opener's "allow-default-urls": the addresses its link opener may hand to the
// desktop, in this order.
constexpr std::string_view default_url_patterns[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// The views point at the constant arrays above, which last as long as the program, so a row copies
// no text.
struct family_data {
    std::string_view key;
    std::span<const std::string_view> commands;
    std::span<const std::string_view> default_members;
};

// In byte order of the family keys.
constexpr family_data families[] = {
    {"core", {}, core_defaults},
    {"core:app", app_commands, app_defaults},
    {"core:event", event_commands, event_defaults},
    {"core:image", image_commands, image_defaults},
    {"core:menu", menu_commands, menu_defaults},
    {"core:path", path_commands, path_defaults},
    {"core:resources", resources_commands, resources_defaults},
    {"core:tray", tray_commands, tray_defaults},
    {"core:webview", webview_commands, webview_defaults},
    {"core:window", window_commands, window_defaults},
    {"opener", opener_commands, opener_defaults},
};

// Builds a permission that names no command and only lists allowed URLs. Each pattern becomes a
// JSON object, for example {"url": "mailto:*"}, in the order given.
permission scope_only_permission(std::string identifier, std::span<const std::string_view> urls) {
    std::vector<nlohmann::json> allow;
    allow.reserve(urls.size());
    for (const auto url : urls) {
        allow.push_back(nlohmann::json{{"url", url}});
    }
    permission result;
    result.identifier = std::move(identifier);
    result.scope_allow = std::move(allow);
    return result;
}

}  // namespace

// With "allow" and "set_icon" the result is "allow-set-icon". Only underscores in the command are
// replaced; the prefix is copied as it stands.
std::string command_permission_identifier(std::string_view prefix, std::string_view command) {
    std::string identifier{prefix};
    identifier += '-';
    for (const char c : command) {
        identifier += (c == '_') ? '-' : c;
    }
    return identifier;
}

// Gives the text under which a command is keyed: "core:window" and "set_title" become
// "plugin:window|set_title", and "opener" and "open_url" become "plugin:opener|open_url".
// Underscores are kept here, unlike in permission identifiers.
std::string command_key(std::string_view family_key, std::string_view command) {
    constexpr std::string_view core_prefix = "core:";
    // The prefix includes the colon, so the bare family "core" is left whole.
    if (family_key.starts_with(core_prefix)) {
        family_key.remove_prefix(core_prefix.size());
    }
    std::string key = "plugin:";
    key += family_key;
    key += '|';
    key += command;
    return key;
}

permission_catalogue make_permission_catalogue() {
    permission_catalogue catalogue;
    for (const auto& data : families) {
        family_manifest family;
        // The opener is the only family with a permission that does not come from a command. It
        // ends up with seven: this one and two for each of its three commands.
        if (data.key == "opener") {
            auto urls = scope_only_permission("allow-default-urls", default_url_patterns);
            // The key is copied from the identifier before the permission is moved, because
            // emplace passes on references and a pair builds its first member first. The same
            // holds for the two calls in the loop below.
            family.permissions.emplace(urls.identifier, std::move(urls));
        }
        // The "core" family has no commands, so this loop adds nothing and the family consists of
        // its default set alone.
        for (const auto command : data.commands) {
            permission allow;
            allow.identifier = command_permission_identifier("allow", command);
            // Stores the original name with its underscores, since the hyphenated identifier is no
            // longer the command's name.
            allow.allowed_commands.emplace_back(command);
            permission deny;
            deny.identifier = command_permission_identifier("deny", command);
            deny.denied_commands.emplace_back(command);
            family.permissions.emplace(allow.identifier, std::move(allow));
            family.permissions.emplace(deny.identifier, std::move(deny));
        }
        // The default set is kept in its own field and not in the family's sets, which is why
        // find_set checks two places.
        family.default_set = permission_set{
            .identifier = std::string(default_set_identifier),
            .description = {},
            .members = {data.default_members.begin(), data.default_members.end()},
        };
        catalogue.emplace(std::string(data.key), std::move(family));
    }
    return catalogue;
}

// The result points into the catalogue, so it must not be used once the catalogue is gone.
const family_manifest* find_family(const permission_catalogue& catalogue, std::string_view family_key) {
    const auto found = catalogue.find(family_key);
    return found == catalogue.end() ? nullptr : &found->second;
}

// Expects the short identifier, such as "allow-open-url"; with the family in front, nothing
// matches.
const permission* find_permission(const family_manifest& family, std::string_view identifier) {
    const auto found = family.permissions.find(identifier);
    return found == family.permissions.end() ? nullptr : &found->second;
}

const permission_set* find_set(const family_manifest& family, std::string_view identifier) {
    // Tested first, so the default set wins over an entry of the same name in sets. A family
    // without a default set goes straight to the map.
    if (family.default_set && family.default_set->identifier == identifier) {
        return &*family.default_set;
    }
    const auto found = family.sets.find(identifier);
    return found == family.sets.end() ? nullptr : &found->second;
}

namespace {

// Splits "family key:short identifier" at its last ":"; the family must exist.
std::pair<const family_manifest*, std::string_view> split_full_identifier(const permission_catalogue& catalogue,
                                                                          std::string_view full_identifier) {
    const auto colon = full_identifier.rfind(':');
    if (colon == std::string_view::npos) {
        return {nullptr, {}};
    }
    return {find_family(catalogue, full_identifier.substr(0, colon)), full_identifier.substr(colon + 1)};
}

}  // namespace

// Null covers three cases: no colon, an unknown family, or a family without that permission.
// "core:window" is the third case, since it is read as "window" in the family "core".
const permission* find_permission(const permission_catalogue& catalogue, std::string_view full_identifier) {
    const auto [family, identifier] = split_full_identifier(catalogue, full_identifier);
    return family == nullptr ? nullptr : find_permission(*family, identifier);
}

// Resolves names in the form core_defaults uses: "core:tray:default" returns the default set of
// "core:tray". Members that name other sets are not followed.
const permission_set* find_set(const permission_catalogue& catalogue, std::string_view full_identifier) {
    const auto [family, identifier] = split_full_identifier(catalogue, full_identifier);
    return family == nullptr ? nullptr : find_set(*family, identifier);
}

}  // namespace ormel::manifest
