// The permission authority: this program's empty tables, tables with content, and the scope
// caches that commands fill on first use.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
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
    EXPECT_EQ(authority.allowed_entries("plugin:window|set_title"), nullptr);
    EXPECT_EQ(authority.denied_entries("plugin:window|set_title"), nullptr);
    EXPECT_EQ(authority.allowed_entries("plugin:opener|open_url"), nullptr);
    EXPECT_EQ(authority.command_scope(0), nullptr);
    EXPECT_EQ(authority.global_scope("opener"), nullptr);
    EXPECT_EQ(authority.global_scope(app_acl_key), nullptr);
    EXPECT_EQ(authority.command_scope_cache(0), nullptr);
    EXPECT_TRUE(authority.global_scope_cache().empty());
}

TEST(PermissionAuthority, TheDefaultSetIsOnlyACatalogueEntry) {
    const auto authority = make_permission_authority();
    const auto* set = authority.find_set("core:window", "default");
    ASSERT_NE(set, nullptr);
    EXPECT_NE(std::ranges::find(set->members, "allow-title"), set->members.end());
    EXPECT_EQ(authority.allowed_entries("plugin:window|title"), nullptr);
    EXPECT_EQ(authority.find_family("core:window")->permissions.size(), 158u);
    EXPECT_NE(authority.find_permission("core:window", "allow-set-title"), nullptr);
    EXPECT_EQ(authority.find_permission("core:windows", "allow-set-title"), nullptr);
}

remote_context remote(std::string pattern) {
    auto context = remote_context::compile(std::move(pattern));
    EXPECT_TRUE(context.has_value());
    return std::move(context.value());
}

// Tables of the shape a capability grant produces, to show that every kind of content is kept.
resolved_tables sample_tables() {
    resolved_tables tables;
    tables.allowed_commands["plugin:window|set_title"] = {
        resolved_entry{local_context{}, {"main"}, {}, std::nullopt},
        resolved_entry{remote("https://app.example/*"), {"m*"}, {"main"}, 7},
    };
    tables.denied_commands["plugin:opener|open_path"] = {
        resolved_entry{remote("https://*.example/*"), {"*"}, {}, std::nullopt}};
    tables.command_scopes[7] = resolved_scope{{nlohmann::json{{"url", "https://*"}}}, {}};
    tables.command_scopes[9] = resolved_scope{{}, {nlohmann::json{{"path", "/etc/*"}}}};
    tables.global_scopes[std::string(app_acl_key)] = resolved_scope{{nlohmann::json("app")}, {}};
    tables.global_scopes["opener"] = resolved_scope{{}, {nlohmann::json{{"url", "tel:*"}}}};
    tables.has_app_manifest = true;
    return tables;
}

TEST(PermissionAuthority, KeepsEveryEntryOfGivenTablesInOrder) {
    const permission_authority authority(make_permission_catalogue(), sample_tables());

    const auto* allowed = authority.allowed_entries("plugin:window|set_title");
    ASSERT_NE(allowed, nullptr);
    ASSERT_EQ(allowed->size(), 2u);
    EXPECT_TRUE(std::holds_alternative<local_context>((*allowed)[0].context));
    EXPECT_EQ((*allowed)[0].window_patterns, std::vector<std::string>{"main"});
    EXPECT_FALSE((*allowed)[0].scope_id.has_value());
    ASSERT_TRUE(std::holds_alternative<remote_context>((*allowed)[1].context));
    const auto& context = std::get<remote_context>((*allowed)[1].context);
    EXPECT_EQ(context.pattern, "https://app.example/*");
    EXPECT_EQ(context.compiled.test("https://app.example/page"), true);
    EXPECT_EQ(context.compiled.test("https://other.example/page"), false);
    EXPECT_EQ((*allowed)[1].webview_patterns, std::vector<std::string>{"main"});
    EXPECT_EQ((*allowed)[1].scope_id, 7u);

    ASSERT_NE(authority.denied_entries("plugin:opener|open_path"), nullptr);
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
    EXPECT_FALSE(remote_context::compile("https://app.example/(").has_value());
}

TEST(PermissionAuthority, HasOneScopeCachePerScopeIdAndOneForGlobalScopes) {
    const permission_authority authority(make_permission_catalogue(), sample_tables());
    ASSERT_NE(authority.command_scope_cache(7), nullptr);
    ASSERT_NE(authority.command_scope_cache(9), nullptr);
    EXPECT_NE(authority.command_scope_cache(7), authority.command_scope_cache(9));
    EXPECT_EQ(authority.command_scope_cache(8), nullptr);
    EXPECT_TRUE(authority.command_scope_cache(7)->empty());

    // Filling one cache leaves the others as they were.
    auto decoded =
        authority.command_scope_cache(7)->get_or_decode<int>([]() -> std::expected<int, std::string> { return 1; });
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(authority.command_scope_cache(7)->empty());
    EXPECT_TRUE(authority.command_scope_cache(9)->empty());
    EXPECT_TRUE(authority.global_scope_cache().empty());
}

TEST(PermissionAuthority, MovesWithItsCaches) {
    permission_authority original(make_permission_catalogue(), sample_tables());
    scope_cache* cache = original.command_scope_cache(7);
    permission_authority moved = std::move(original);
    EXPECT_EQ(moved.command_scope_cache(7), cache);
}

struct decoded_urls {
    std::vector<std::string> urls;
};

TEST(ScopeCache, DecodesOnceAndKeepsTheResult) {
    scope_cache cache;
    int decodes = 0;
    const auto decode = [&]() -> std::expected<decoded_urls, std::string> {
        ++decodes;
        return decoded_urls{{"https://*"}};
    };
    const auto first = cache.get_or_decode<decoded_urls>(decode);
    const auto second = cache.get_or_decode<decoded_urls>(decode);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ((*first)->urls, std::vector<std::string>{"https://*"});
    EXPECT_EQ(decodes, 1);
}

TEST(ScopeCache, KeepsOneValuePerDecodedType) {
    scope_cache cache;
    const auto number = cache.get_or_decode<int>([]() -> std::expected<int, std::string> { return 4; });
    const auto text = cache.get_or_decode<std::string>(
        []() -> std::expected<std::string, std::string> { return std::string("four"); });
    ASSERT_TRUE(number && text);
    EXPECT_EQ(**number, 4);
    EXPECT_EQ(**text, "four");
}

TEST(ScopeCache, AFailedDecodeStoresNothingAndIsRetried) {
    scope_cache cache;
    const auto failed = cache.get_or_decode<int>(
        []() -> std::expected<int, std::string> { return std::unexpected(std::string("bad scope")); });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "bad scope");
    EXPECT_TRUE(cache.empty());
    const auto retried = cache.get_or_decode<int>([]() -> std::expected<int, std::string> { return 2; });
    ASSERT_TRUE(retried.has_value());
    EXPECT_EQ(**retried, 2);
}

TEST(ScopeCache, ThreadsDecodingAtOnceAllGetTheSameStoredValue) {
    scope_cache cache;
    std::atomic<int> decodes = 0;
    std::vector<const int*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            const auto value = cache.get_or_decode<int>([&]() -> std::expected<int, std::string> {
                ++decodes;
                return 42;
            });
            seen[i] = value ? value->get() : nullptr;
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (const auto* value : seen) EXPECT_EQ(value, seen[0]);
    EXPECT_GE(decodes.load(), 1);
}

}  // namespace
}  // namespace ormel::manifest
