// Where a call comes from and which entries of a table let it through, for tables written here:
// the mechanism has to hold for any table, not only the program's empty one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/authorization.h"
#include "row_name.h"
#include "tables.h"

namespace {

using namespace ormel;
using bridge::caller_labels;
using test_support::local_entry;
using test_support::PrintTo;
using test_support::remote_entry;
using test_support::row_name;
using test_support::tables;

constexpr std::string_view key = "plugin:window|set_title";
constexpr caller_labels in_main{.window = "main", .webview = "main"};

url::url parsed(std::string_view text) {
    auto u = url::url::parse(text);
    EXPECT_TRUE(u.has_value()) << text;
    return u ? *u : *url::url::parse("https://invalid.test/");
}

bridge::caller_origin remote(std::string_view address) { return bridge::remote_caller{parsed(address)}; }

/// The scope ids of the kept entries, which the tests use to name them; nullopt when refused.
std::optional<std::vector<std::uint64_t>> kept_ids(const bridge::access_result& access) {
    if (!access) return std::nullopt;
    std::vector<std::uint64_t> ids;
    for (const auto& e : *access) ids.push_back(e.scope_id.value_or(0));
    return ids;
}

bridge::access_result resolve(manifest::resolved_tables t, caller_labels labels, const bridge::caller_origin& origin,
                              std::string_view command = key) {
    const manifest::permission_authority authority({}, std::move(t));
    return bridge::resolve_access(authority, command, labels, origin);
}

// ---- classification ---------------------------------------------------------------------------

struct classify_row {
    const char* name;
    const char* caller;
    bool local;
};

class classification : public testing::TestWithParam<classify_row> {};

TEST_P(classification, follows_the_scheme_and_host_of_the_shells_own_pages) {
    const auto origin = bridge::classify_caller(parsed(GetParam().caller));
    EXPECT_EQ(std::holds_alternative<bridge::local_caller>(origin), GetParam().local);
    if (const auto* r = std::get_if<bridge::remote_caller>(&origin)) {
        EXPECT_EQ(r->address.href(), parsed(GetParam().caller).href()) << "a remote caller keeps its address";
    }
}

INSTANTIATE_TEST_SUITE_P(
    callers, classification,
    testing::Values(classify_row{"shell_page", "shell://localhost/", true},
                    classify_row{"shell_page_with_path_query_fragment", "shell://localhost/index.html?a=1#top", true},
                    classify_row{"shell_page_with_a_port", "shell://localhost:8080/index.html", true},
                    classify_row{"same_path_under_https", "https://localhost/index.html", false},
                    classify_row{"same_path_on_the_hosted_origin", "https://app.ormelcoaching.com/index.html", false},
                    classify_row{"shell_scheme_other_host", "shell://elsewhere/index.html", false},
                    classify_row{"shell_scheme_host_in_other_case", "shell://LOCALHOST/", false},
                    classify_row{"shell_scheme_without_host", "shell:/index.html", false},
                    classify_row{"other_custom_scheme", "ipc://localhost/", false}),
    row_name);

// ---- denied entries ---------------------------------------------------------------------------

TEST(access, a_matching_denied_remote_entry_refuses_in_every_window_whatever_its_labels_say) {
    const auto t = [] {
        return tables({{std::string(key), {remote_entry("https://*.test/*", {"*"}, {"*"})}}},
                      {{std::string(key), {remote_entry("https://app.test/*", {"nowhere"}, {"nothing"})}}});
    };
    for (const caller_labels labels : {in_main, caller_labels{"other", "other"}, caller_labels{"", ""}}) {
        EXPECT_EQ(resolve(t(), labels, remote("https://app.test/page")), std::nullopt) << labels.window;
    }
    EXPECT_TRUE(resolve(t(), in_main, remote("https://other.test/page")).has_value())
        << "a denied entry whose pattern misses refuses nothing";
}

TEST(access, a_denied_entry_is_matched_by_context_only) {
    auto t = tables({{std::string(key), {local_entry({"*"}), remote_entry("https://app.test/*", {"*"})}}},
                    {{std::string(key), {local_entry({"nowhere"})}}});
    EXPECT_EQ(resolve(t, in_main, bridge::local_caller{}), std::nullopt);
    EXPECT_TRUE(resolve(std::move(t), in_main, remote("https://app.test/")).has_value())
        << "a Local denial does not reach a Remote caller";
}

// ---- allowed entries: contexts ----------------------------------------------------------------

struct context_row {
    const char* name;
    bool local_entry;
    bool local_caller;
    bool allowed;
};

class contexts : public testing::TestWithParam<context_row> {};

TEST_P(contexts, local_matches_local_and_remote_matches_remote) {
    const auto& row = GetParam();
    auto entry = row.local_entry ? local_entry({"main"}) : remote_entry("https://app.test/*", {"main"});
    const bridge::caller_origin origin =
        row.local_caller ? bridge::caller_origin{bridge::local_caller{}} : remote("https://app.test/x");
    EXPECT_EQ(resolve(tables({{std::string(key), {std::move(entry)}}}), in_main, origin).has_value(), row.allowed);
}

INSTANTIATE_TEST_SUITE_P(entries, contexts,
                         testing::Values(context_row{"local_entry_local_caller", true, true, true},
                                         context_row{"local_entry_remote_caller", true, false, false},
                                         context_row{"remote_entry_local_caller", false, true, false},
                                         context_row{"remote_entry_remote_caller", false, false, true}),
                         row_name);

// Every component of the caller's address takes part in a remote context.
struct component_row {
    const char* name;
    const char* caller;
    bool allowed;
};

class remote_components : public testing::TestWithParam<component_row> {};

TEST_P(remote_components, the_url_pattern_is_matched_over_every_component) {
    auto t =
        tables({{std::string(key), {remote_entry("https://coach:1234@app.test:8443/coach/day?week=1#plan", {"*"})}}});
    EXPECT_EQ(resolve(std::move(t), in_main, remote(GetParam().caller)).has_value(), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    components, remote_components,
    testing::Values(component_row{"all_match", "https://coach:1234@app.test:8443/coach/day?week=1#plan", true},
                    component_row{"protocol", "http://coach:1234@app.test:8443/coach/day?week=1#plan", false},
                    component_row{"username", "https://other:1234@app.test:8443/coach/day?week=1#plan", false},
                    component_row{"password", "https://coach:4321@app.test:8443/coach/day?week=1#plan", false},
                    component_row{"hostname", "https://coach:1234@evil.test:8443/coach/day?week=1#plan", false},
                    component_row{"port", "https://coach:1234@app.test:9443/coach/day?week=1#plan", false},
                    component_row{"pathname", "https://coach:1234@app.test:8443/admin/day?week=1#plan", false},
                    component_row{"search", "https://coach:1234@app.test:8443/coach/day?week=2#plan", false},
                    component_row{"hash", "https://coach:1234@app.test:8443/coach/day?week=1#other", false}),
    row_name);

// ---- allowed entries: labels and order --------------------------------------------------------

struct label_row {
    const char* name;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    bool allowed;
};

class labels : public testing::TestWithParam<label_row> {};

TEST_P(labels, a_web_view_pattern_or_a_window_pattern_is_enough) {
    const auto& row = GetParam();
    auto t = tables({{std::string(key), {remote_entry("https://app.test/*", row.windows, row.webviews)}}});
    EXPECT_EQ(resolve(std::move(t), {.window = "main", .webview = "view-1"}, remote("https://app.test/")).has_value(),
              row.allowed);
}

INSTANTIATE_TEST_SUITE_P(patterns, labels,
                         testing::Values(label_row{"window_matches", {"main"}, {}, true},
                                         label_row{"window_misses_web_view_matches", {"other"}, {"view-?"}, true},
                                         label_row{"web_view_bracket_class", {}, {"view-[0-9]"}, true},
                                         label_row{"second_window_pattern_matches", {"other", "ma*"}, {}, true},
                                         label_row{"neither_matches", {"other"}, {"view-2"}, false},
                                         label_row{"window_pattern_against_the_web_view_label", {"view-1"}, {}, false},
                                         label_row{"labels_are_case_sensitive", {"Main"}, {"VIEW-1"}, false},
                                         label_row{"a_pattern_names_the_whole_label", {"mai"}, {"view"}, false},
                                         label_row{"no_patterns", {}, {}, false}),
                         row_name);

TEST(access, keeps_the_matching_entries_in_table_order) {
    auto t =
        tables({{std::string(key),
                 {remote_entry("https://app.test/*", {"main"}, {}, 1), remote_entry("https://app.test/*", {"x"}, {}, 2),
                  local_entry({"main"}, {}, 3), remote_entry("https://*.test/*", {}, {"main"}, 4),
                  remote_entry("https://app.test/*", {"*"}, {}, 5)}}});
    EXPECT_EQ(kept_ids(resolve(std::move(t), in_main, remote("https://app.test/p"))),
              (std::vector<std::uint64_t>{1, 4, 5}));
}

TEST(access, a_key_without_entries_and_an_entry_of_another_key_are_refused) {
    auto t = tables({{"plugin:window|title", {remote_entry("https://app.test/*", {"*"})}}});
    EXPECT_EQ(resolve(t, in_main, remote("https://app.test/")), std::nullopt);
    EXPECT_EQ(resolve(std::move(t), in_main, remote("https://app.test/"), "plugin:window|TITLE"), std::nullopt);
}

// A pattern whose hand-written group backtracks past the expression engine's work limit.
constexpr const char* runaway_pattern = "https://app.test/((?:a+)+b)";
const std::string runaway_caller = "https://app.test/" + std::string(64, 'a') + "c";

TEST(access, a_pattern_that_stops_at_its_work_limit_can_only_refuse) {
    const auto probe = manifest::remote_context::compile(runaway_pattern);
    ASSERT_TRUE(probe.has_value());
    ASSERT_FALSE(probe->compiled.test(parsed(runaway_caller)).has_value())
        << "the pattern must reach the work limit for this test to say anything";

    // Denied: the unfinished match counts as a match, although the allowed entry would let it in.
    EXPECT_EQ(resolve(tables({{std::string(key), {remote_entry("https://app.test/*", {"*"})}}},
                             {{std::string(key), {remote_entry(runaway_pattern, {"*"})}}}),
                      in_main, remote(runaway_caller)),
              std::nullopt);
    // Allowed: the unfinished match counts as no match.
    EXPECT_EQ(
        resolve(tables({{std::string(key), {remote_entry(runaway_pattern, {"*"})}}}), in_main, remote(runaway_caller)),
        std::nullopt);
    // The same patterns decide as usual on an address they finish with.
    EXPECT_TRUE(resolve(tables({{std::string(key), {remote_entry(runaway_pattern, {"*"})}}}), in_main,
                        remote("https://app.test/aab"))
                    .has_value());
}

// ---- the command key ----------------------------------------------------------------------------

struct split_row {
    const char* name;
    const char* key;
    std::optional<std::pair<std::string, std::string>> parts;
};

class command_keys : public testing::TestWithParam<split_row> {};

TEST_P(command_keys, name_an_extension_and_a_command_or_the_application) {
    const auto split = bridge::split_command_key(GetParam().key);
    ASSERT_EQ(split.has_value(), GetParam().parts.has_value());
    if (split) {
        EXPECT_EQ(split->extension, GetParam().parts->first);
        EXPECT_EQ(split->command, GetParam().parts->second);
    }
}

using parts = std::pair<std::string, std::string>;
INSTANTIATE_TEST_SUITE_P(keys, command_keys,
                         testing::Values(split_row{"extension_command", "plugin:window|set_title",
                                                   parts{"window", "set_title"}},
                                         split_row{"no_bar", "plugin:window", parts{"window", ""}},
                                         split_row{"second_bar_ends_the_command", "plugin:a|b|c", parts{"a", "b"}},
                                         split_row{"empty_extension", "plugin:|x", parts{"", "x"}},
                                         split_row{"prefix_only", "plugin:", parts{"", ""}},
                                         split_row{"application_command", "ping", std::nullopt},
                                         split_row{"prefix_in_other_case", "Plugin:window|title", std::nullopt},
                                         split_row{"empty", "", std::nullopt}),
                         row_name);

}  // namespace
