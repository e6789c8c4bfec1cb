// The permission catalogue against the families, permissions and default sets it must hold.

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "manifest/permission_catalogue.h"
#include "row_name.h"

namespace ormel::manifest {
namespace {

using strings = std::vector<std::string>;
using ormel::test_support::row_name;

// Built on first use and then shared. The lookups return pointers into the catalogue, so it has to
// outlive them; a catalogue built as a temporary for each call would leave them dangling.
const permission_catalogue& catalogue() {
    static const permission_catalogue instance = make_permission_catalogue();
    return instance;
}

// Turns command names into identifiers in the order given, "shell_version" becoming
// "allow-shell-version". This uses the same function the rule test relies on, so the tests that
// spell identifiers out literally are what pin down the change of underscores to hyphens.
strings allow_identifiers(std::initializer_list<const char*> commands) {
    strings out;
    for (const char* command : commands) out.push_back(command_permission_identifier("allow", command));
    return out;
}

TEST(PermissionCatalogue, HoldsElevenFamiliesInByteOrderWith351Permissions) {
    strings keys;
    std::size_t permissions = 0;
    // Keys are collected in the container's own order, so the comparison below checks the ordering
    // as well as the names.
    for (const auto& [key, family] : catalogue()) {
        keys.push_back(key);
        permissions += family.permissions.size();
    }
    // In byte order a key comes before the longer keys that begin with it, which puts "core" ahead
    // of "core:app".
    EXPECT_EQ(keys, (strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path", "core:resources",
                             "core:tray", "core:webview", "core:window", "opener"}));
    // The sum of the counts in the FamilySize rows: 344 from the nine families under "core:" and 7
    // from opener. Adding a command to a family raises both that row and this total by two, one
    // permission to allow it and one to deny it.
    EXPECT_EQ(permissions, 351u);
}

struct family_row {
    const char* name;
    const char* key;
    std::size_t permissions;
    // Not tied to the number of permissions: the menu family's default set has 22 members, one for
    // each of its 22 commands, while the window family's has 28 for 79 commands.
    std::size_t default_members;
};

using ormel::test_support::PrintTo;

class FamilySize : public testing::TestWithParam<family_row> {};

TEST_P(FamilySize, HasItsPermissionsAndADefaultSetWithAnEmptyDescription) {
    const auto& row = GetParam();
    const auto* family = find_family(catalogue(), row.key);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->permissions.size(), row.permissions);
    // Must stop the test when the set is missing, because the lines below dereference the
    // optional.
    ASSERT_TRUE(family->default_set.has_value());
    EXPECT_EQ(family->default_set->identifier, "default");
    EXPECT_EQ(family->default_set->description, "");
    EXPECT_EQ(family->default_set->members.size(), row.default_members);
    // The default set is held in its own field and does not appear among the other sets, which are
    // empty here.
    EXPECT_TRUE(family->sets.empty());
    EXPECT_FALSE(family->global_scope_schema.has_value());
}

// Counts are even where each command has an allow and a deny permission, so 158 for window means
// 79 commands. Opener has 7: three such pairs and allow-default-urls, which has no counterpart.
// Core has no permissions, but its default set has nine members, the default sets of the nine
// families under it.
INSTANTIATE_TEST_SUITE_P(
    Families, FamilySize,
    testing::Values(family_row{"core", "core", 0, 9}, family_row{"app", "core:app", 36, 8},
                    family_row{"event", "core:event", 8, 4}, family_row{"image", "core:image", 10, 5},
                    family_row{"menu", "core:menu", 44, 22}, family_row{"path", "core:path", 18, 9},
                    family_row{"resources", "core:resources", 2, 1}, family_row{"tray", "core:tray", 32, 16},
                    family_row{"webview", "core:webview", 36, 4}, family_row{"window", "core:window", 158, 28},
                    family_row{"opener", "opener", 7, 3}),
    row_name);

TEST(PermissionCatalogue, AllowSetTitleAllowsExactlySetTitleAndDeniesNothing) {
    // The full name is the family key, a colon and the identifier. The family key may contain a
    // colon itself, so this one divides into "core:window" and "allow-set-title".
    const auto* allow = find_permission(catalogue(), "core:window:allow-set-title");
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(allow->identifier, "allow-set-title");
    EXPECT_EQ(allow->allowed_commands, strings{"set_title"});
    EXPECT_TRUE(allow->denied_commands.empty());
    // Each of these is optional and must be unset, so a scope, platform limit, version or
    // description that slips in fails the test.
    EXPECT_FALSE(allow->scope_allow || allow->scope_deny || allow->platforms || allow->version || allow->description);

    const auto* deny = find_permission(catalogue(), "core:window:deny-set-title");
    ASSERT_NE(deny, nullptr);
    EXPECT_TRUE(deny->allowed_commands.empty());
    EXPECT_EQ(deny->denied_commands, strings{"set_title"});
}

// Walks the whole catalogue, so a new command is covered without a new row. The rule is one
// command per permission, listed on the side its prefix names, with a twin that lists the same
// command on the other side.
TEST(PermissionCatalogue, EveryCommandPermissionFollowsTheAllowDenyRule) {
    for (const auto& [key, family] : catalogue()) {
        std::size_t allows = 0;
        std::size_t denies = 0;
        for (const auto& [identifier, p] : family.permissions) {
            SCOPED_TRACE(key + ":" + identifier);
            // The map key and the identifier stored in the permission are two copies of one name
            // and must agree.
            EXPECT_EQ(identifier, p.identifier);
            // This one carries a scope instead of a command and has no deny twin, so the checks
            // below would fail on it. Its content has a test of its own.
            if (identifier == "allow-default-urls") continue;
            // Everything without the allow prefix is treated as a deny permission. A name with
            // some third prefix is still caught, because rebuilding the identifier below gives one
            // that starts with "deny-".
            const bool is_allow = identifier.starts_with("allow-");
            const auto& commands = is_allow ? p.allowed_commands : p.denied_commands;
            // Guards the reads of commands[0] that follow; a failure here ends the whole test, not
            // just this round of the loop.
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_TRUE((is_allow ? p.denied_commands : p.allowed_commands).empty());
            // Rebuilds the name from the command: "set_title" on the allow side must give
            // "allow-set-title".
            EXPECT_EQ(identifier, command_permission_identifier(is_allow ? "allow" : "deny", commands[0]));
            // Its twin names the same command the other way round.
            const auto* twin =
                find_permission(family, command_permission_identifier(is_allow ? "deny" : "allow", commands[0]));
            ASSERT_NE(twin, nullptr);
            EXPECT_EQ(is_allow ? twin->denied_commands : twin->allowed_commands, commands);
            EXPECT_FALSE(p.scope_allow || p.scope_deny || p.platforms || p.version || p.description);
            (is_allow ? allows : denies) += 1;
        }
        // The skipped scope permission is counted on neither side, so opener compares 3 with 3.
        EXPECT_EQ(allows, denies) << key;
    }
}

TEST(PermissionCatalogue, CommandNamesKeepTheirUnderscoresWhereIdentifiersUseHyphens) {
    const auto* p = find_permission(catalogue(), "core:app:allow-shell-version");
    ASSERT_NE(p, nullptr);
    // The identifier was looked up with hyphens, but the command inside must keep its underscore,
    // since that is the name it is called by.
    EXPECT_EQ(p->allowed_commands, strings{"shell_version"});
    const auto* toggle = find_permission(catalogue(), "core:window:deny-internal-toggle-maximize");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->denied_commands, strings{"internal_toggle_maximize"});
}

TEST(PermissionCatalogue, OpenerDefaultUrlsCarriesOnlyItsFourScopeEntriesInOrder) {
    const auto* p = find_permission(catalogue(), "opener:allow-default-urls");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->allowed_commands.empty());
    EXPECT_TRUE(p->denied_commands.empty());
    EXPECT_FALSE(p->scope_deny.has_value());
    ASSERT_TRUE(p->scope_allow.has_value());
    // Every entry is an object with the single key "url". The vectors are compared in order, so
    // the same four patterns in another sequence would fail.
    const std::vector<nlohmann::json> expected = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(*p->scope_allow, expected);
}

// The deny names follow all the allow names, and within the allow names "default-urls" sorts
// before "open-path".
TEST(PermissionCatalogue, OpenerPermissionsAreInByteOrder) {
    strings identifiers;
    for (const auto& [identifier, p] : find_family(catalogue(), "opener")->permissions) {
        identifiers.push_back(identifier);
    }
    EXPECT_EQ(identifiers,
              (strings{"allow-default-urls", "allow-open-path", "allow-open-url", "allow-reveal-item-in-dir",
                       "deny-open-path", "deny-open-url", "deny-reveal-item-in-dir"}));
}

TEST(PermissionCatalogue, CoreHasNoPermissionsOfItsOwn) {
    const auto* core = find_family(catalogue(), "core");
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(core->permissions.empty());
}

struct default_set_row {
    const char* name;
    const char* family;
    // Kept in stored order, which is not alphabetical: the app family's begins with version and
    // then name. Core lists full set names such as "core:path:default", while the other rows list
    // bare permission identifiers.
    strings members;
};

class DefaultSetOrder : public testing::TestWithParam<default_set_row> {};

TEST_P(DefaultSetOrder, KeepsItsMembersInTheStoredOrder) {
    // Adds the set name to the family key, so "core:window" is looked up as "core:window:default".
    const auto* set = find_set(catalogue(), std::string(GetParam().family) + ":default");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->members, GetParam().members);
}

// The lists are compared as vectors, so moving a member fails just as dropping one does. Each list
// must also agree in length with the default_members count of its family in FamilySize; the menu
// list, for example, has 22 names.
INSTANTIATE_TEST_SUITE_P(
    Families, DefaultSetOrder,
    testing::Values(
        default_set_row{"core",
                        "core",
                        {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                         "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                         "core:tray:default"}},
        default_set_row{"app", "core:app",
                        allow_identifiers({"version", "name", "shell_version", "identifier", "bundle_type",
                                           "register_listener", "remove_listener", "supports_multiple_windows"})},
        default_set_row{"event", "core:event", allow_identifiers({"listen", "unlisten", "emit", "emit_to"})},
        default_set_row{"image", "core:image", allow_identifiers({"new", "from_bytes", "from_path", "rgba", "size"})},
        default_set_row{"menu", "core:menu",
                        allow_identifiers({"new",
                                           "append",
                                           "prepend",
                                           "insert",
                                           "remove",
                                           "remove_at",
                                           "items",
                                           "get",
                                           "popup",
                                           "create_default",
                                           "set_as_app_menu",
                                           "set_as_window_menu",
                                           "text",
                                           "set_text",
                                           "is_enabled",
                                           "set_enabled",
                                           "set_accelerator",
                                           "set_as_windows_menu_for_nsapp",
                                           "set_as_help_menu_for_nsapp",
                                           "is_checked",
                                           "set_checked",
                                           "set_icon"})},
        default_set_row{"path", "core:path",
                        allow_identifiers({"resolve_directory", "resolve_external_bin", "resolve", "normalize", "join",
                                           "dirname", "extname", "basename", "is_absolute"})},
        default_set_row{"resources", "core:resources", allow_identifiers({"close"})},
        default_set_row{
            "tray", "core:tray",
            allow_identifiers({"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                               "set_visible", "set_temp_dir_path", "set_icon_templated", "set_native_icon",
                               "set_show_menu_on_left_click", "set_show_menu_on_right_click", "show_menu",
                               "set_icon_as_template", "set_icon_with_as_template"})},
        default_set_row{
            "webview", "core:webview",
            allow_identifiers({"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"})},
        default_set_row{"window", "core:window", allow_identifiers({"get_all_windows",    "scale_factor",
                                                                    "inner_position",     "outer_position",
                                                                    "inner_size",         "outer_size",
                                                                    "is_fullscreen",      "is_minimized",
                                                                    "is_maximized",       "is_focused",
                                                                    "is_decorated",       "is_resizable",
                                                                    "is_maximizable",     "is_minimizable",
                                                                    "is_closable",        "is_visible",
                                                                    "is_enabled",         "title",
                                                                    "current_monitor",    "primary_monitor",
                                                                    "monitor_from_point", "available_monitors",
                                                                    "cursor_position",    "theme",
                                                                    "is_always_on_top",   "activity_name",
                                                                    "scene_identifier",   "internal_toggle_maximize"})},
        default_set_row{"opener", "opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}}),
    row_name);

TEST(PermissionCatalogue, EveryDefaultSetMemberNamesSomethingThatExists) {
    for (const auto& [key, family] : catalogue()) {
        // Dereferences the default set without a check and so depends on each family having one,
        // which FamilySize asserts.
        for (const auto& member : family.default_set->members) {
            SCOPED_TRACE(key + " -> " + member);
            // Members of core name sets in other families and need a lookup through the whole
            // catalogue. Members elsewhere are identifiers within their own family, so they are
            // looked up there and cannot refer to another family's permission.
            if (key == "core") {
                EXPECT_NE(find_set(catalogue(), member), nullptr);
            } else {
                EXPECT_NE(find_permission(family, member), nullptr);
            }
        }
    }
}

TEST(PermissionCatalogue, LookupsCompareWholeKeysExactly) {
    // The misses here and below cover a shortened key, another letter case, a trailing space and a
    // missing "core:" prefix: keys are neither trimmed nor completed.
    EXPECT_EQ(find_family(catalogue(), "core:win"), nullptr);
    EXPECT_EQ(find_family(catalogue(), "Core:window"), nullptr);
    EXPECT_EQ(find_family(catalogue(), "core:window "), nullptr);
    EXPECT_EQ(find_family(catalogue(), "window"), nullptr);
    const auto* window = find_family(catalogue(), "core:window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(find_permission(*window, "allow-set-titl"), nullptr);
    // Lookup does not turn underscores into hyphens; callers have to build the identifier first.
    EXPECT_EQ(find_permission(*window, "allow-set_title"), nullptr);
    EXPECT_EQ(find_set(*window, "Default"), nullptr);
    // Searching the whole catalogue needs the family in front. The bare identifier finds nothing,
    // although it exists within core:window.
    EXPECT_EQ(find_permission(catalogue(), "allow-set-title"), nullptr);
    // The family exists and the set does not, so the miss comes from the set name.
    EXPECT_EQ(find_set(catalogue(), "core:tray:other"), nullptr);
    // A positive check, so that the misses above cannot pass just because set lookup always
    // returns null.
    EXPECT_NE(find_set(*window, "default"), nullptr);
}

struct command_key_row {
    const char* name;
    const char* family;
    const char* command;
    const char* key;
};

class CommandKey : public testing::TestWithParam<command_key_row> {};

// The key has the form "plugin:family|command", with "core:" removed from the family. A family
// without that prefix, such as opener, goes in unchanged, and the command keeps its underscores.
// The permission authority's tests look up entries by keys of this form.
TEST_P(CommandKey, DropsTheCorePrefix) {
    EXPECT_EQ(command_key(GetParam().family, GetParam().command), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Families, CommandKey,
                         testing::Values(command_key_row{"window", "core:window", "internal_toggle_maximize",
                                                         "plugin:window|internal_toggle_maximize"},
                                         command_key_row{"webview", "core:webview", "print", "plugin:webview|print"},
                                         command_key_row{"opener", "opener", "open_url", "plugin:opener|open_url"}),
                         row_name);

}  // namespace
}  // namespace ormel::manifest
