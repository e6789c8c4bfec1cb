// The permission authority: this program's empty tables, and tables with content.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "manifest/permission_authority.h"

namespace ormel::manifest {
namespace {

TEST(PermissionAuthority, ThisProgramGrantsNothing) {
    const auto authority = make_permission_authority();
    EXPECT_TRUE(authority.tables().allowed_commands.empty());
    EXPECT_TRUE(authority.tables().denied_commands.empty());
    EXPECT_TRUE(authority.tables().command_scopes.empty());
    EXPECT_TRUE(authority.tables().global_scopes.empty());
    EXPECT_FALSE(authority.has_app_manifest());
    // A command without entries gives a null pointer rather than an empty list, so callers must
    // test the result before using it.
    EXPECT_EQ(authority.allowed_entries("plugin:window|set_title"), nullptr);
    EXPECT_EQ(authority.denied_entries("plugin:window|set_title"), nullptr);
    EXPECT_EQ(authority.allowed_entries("plugin:opener|open_url"), nullptr);
    EXPECT_EQ(authority.command_scope(0), nullptr);
    EXPECT_EQ(authority.global_scope("opener"), nullptr);
    EXPECT_EQ(authority.global_scope(app_acl_key), nullptr);
}

// The default set lists allow-title, yet the title command has no allowed entry: being in the
// catalogue describes a permission and grants nothing.
TEST(PermissionAuthority, TheDefaultSetIsOnlyACatalogueEntry) {
    const auto authority = make_permission_authority();
    const auto* set = authority.find_set("core:window", "default");
    ASSERT_NE(set, nullptr);
    EXPECT_NE(std::ranges::find(set->members, "allow-title"), set->members.end());
    EXPECT_EQ(authority.allowed_entries("plugin:window|title"), nullptr);
    EXPECT_EQ(authority.find_family("core:window")->permissions.size(), 158u);
    EXPECT_NE(authority.find_permission("core:window", "allow-set-title"), nullptr);
    // One extra letter in the family name must miss, even though the permission exists under
    // core:window.
    EXPECT_EQ(authority.find_permission("core:windows", "allow-set-title"), nullptr);
}

// The check does not stop the test, and value() is taken straight after it, so pass only patterns
// that compile.
remote_context remote(std::string pattern) {
    auto context = remote_context::compile(std::move(pattern));
    EXPECT_TRUE(context.has_value());
    return std::move(context.value());
}

// Tables of the shape a capability grant produces, to show that every kind of content is kept.
resolved_tables sample_tables() {
    resolved_tables tables;
    // Two entries under one command, so that their order can be checked. The first is local and
    // has no scope; the second is remote and points through its id 7 to the command scope stored
    // below.
    tables.allowed_commands["plugin:window|set_title"] = {
        resolved_entry{local_context{}, {"main"}, {}, std::nullopt},
        resolved_entry{remote("https://app.example/*"), {"m*"}, {"main"}, 7},
    };
    tables.denied_commands["plugin:opener|open_path"] = {
        resolved_entry{remote("https://*.example/*"), {"*"}, {}, std::nullopt}};
    // Ids 7 and 9 leave a gap at 8, which shows that scopes are found by id and not by position.
    // One fills the allow list and the other the deny list, so a swap would be noticed.
    tables.command_scopes[7] = resolved_scope{{nlohmann::json{{"url", "https://*"}}}, {}};
    tables.command_scopes[9] = resolved_scope{{}, {nlohmann::json{{"path", "/etc/*"}}}};
    tables.global_scopes[std::string(app_acl_key)] = resolved_scope{{nlohmann::json("app")}, {}};
    tables.global_scopes["opener"] = resolved_scope{{}, {nlohmann::json{{"url", "tel:*"}}}};
    tables.has_app_manifest = true;
    return tables;
}

TEST(PermissionAuthority, KeepsEveryEntryOfGivenTablesInOrder) {
    // The tables are handed over directly here, next to the same catalogue builder, instead of
    // coming from make_permission_authority(), whose tables are empty.
    const permission_authority authority(make_permission_catalogue(), sample_tables());

    const auto* allowed = authority.allowed_entries("plugin:window|set_title");
    ASSERT_NE(allowed, nullptr);
    ASSERT_EQ(allowed->size(), 2u);
    EXPECT_TRUE(std::holds_alternative<local_context>((*allowed)[0].context));
    EXPECT_EQ((*allowed)[0].window_patterns, std::vector<std::string>{"main"});
    EXPECT_FALSE((*allowed)[0].scope_id.has_value());
    // Must hold before std::get below, which throws when the variant holds the other alternative.
    ASSERT_TRUE(std::holds_alternative<remote_context>((*allowed)[1].context));
    const auto& context = std::get<remote_context>((*allowed)[1].context);
    EXPECT_EQ(context.pattern, "https://app.example/*");
    // The star covers the path, so /page matches, while another host under the same scheme does
    // not.
    EXPECT_EQ(context.compiled.test("https://app.example/page"), true);
    EXPECT_EQ(context.compiled.test("https://other.example/page"), false);
    EXPECT_EQ((*allowed)[1].webview_patterns, std::vector<std::string>{"main"});
    EXPECT_EQ((*allowed)[1].scope_id, 7u);

    ASSERT_NE(authority.denied_entries("plugin:opener|open_path"), nullptr);
    // A command that is allowed must not turn up among the denied ones. The two lookups after this
    // try a key one character short and one character long, so matching by prefix would fail in
    // either direction.
    EXPECT_EQ(authority.denied_entries("plugin:window|set_title"), nullptr);
    EXPECT_EQ(authority.allowed_entries("plugin:window|set_titl"), nullptr);
    EXPECT_EQ(authority.allowed_entries("plugin:window|set_title|"), nullptr);

    ASSERT_NE(authority.command_scope(7), nullptr);
    EXPECT_EQ(authority.command_scope(7)->allow[0]["url"], "https://*");
    EXPECT_EQ(authority.command_scope(9)->deny[0]["path"], "/etc/*");
    EXPECT_EQ(authority.command_scope(8), nullptr);
    ASSERT_NE(authority.global_scope(app_acl_key), nullptr);
    EXPECT_EQ(authority.global_scope(app_acl_key)->allow[0], "app");
    EXPECT_NE(authority.global_scope("opener"), nullptr);
    EXPECT_TRUE(authority.has_app_manifest());
}

TEST(RemoteContext, RefusesAnInvalidPattern) {
    // The parenthesis opens a group that is never closed. Compiling must report that as a failure
    // instead of yielding a context.
    EXPECT_FALSE(remote_context::compile("https://app.example/(").has_value());
}

}  // namespace
}  // namespace ormel::manifest
