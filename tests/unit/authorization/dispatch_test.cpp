// The dispatch of page calls through an application whose authority holds the tables of each
// test: the refusals and their order, what an extension receives, the channel fetch, and the
// extensions the builder registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "bridge/channel.h"
#include "json_body.h"
#include "row_name.h"
#include "shell/builtin_extensions.h"
#include "shell/command_table.h"
#include "shell/dispatch.h"
#include "tables.h"

namespace {

using namespace ormel;
using test_support::local_entry;
using test_support::PrintTo;
using test_support::remote_entry;
using test_support::row_name;
using test_support::tables;

constexpr std::string_view hosted = "https://app.test";

/// Serves `ping` with what it was handed: the command, the window label and the kept entries'
/// scope ids (which the tests use to name entries). Has no other command.
class recording_extension final : public shell::extension {
public:
    [[nodiscard]] std::string_view name() const override { return "probe"; }
    // For another command it returns false without touching the responder, which leaves the answer
    // to the dispatch: the row "granted_without_such_command" expects "Command nothing not found"
    // from there.
    [[nodiscard]] bool handle(shell::command_call& call, bridge::invoke_responder& respond) override {
        if (call.command != "ping") return false;
        std::vector<std::uint64_t> ids;
        // An entry without a scope id is recorded as 0, so a test that has to tell entries apart
        // numbers them from 1.
        for (const auto& e : call.access) ids.push_back(e.scope_id.value_or(0));
        // nlohmann's default object keeps its keys sorted, so the text reads command, entries,
        // window whatever the order here. The expected answers are compared as text and are
        // spelled in that order.
        respond(bridge::json_answer{
            nlohmann::json{{"command", call.command}, {"window", call.request.window_label}, {"entries", ids}}.dump()});
        return true;
    }
};

/// An application with the window "frame" holding the web view "view", whose authority holds `t`.
struct dispatch_fixture {
    test_support::fake_host host;
    // Declared after the host so that it is destroyed first: the application is built on that
    // host.
    std::unique_ptr<shell::app> app;

    // Each step is checked with EXPECT, since GoogleTest's ASSERT macros return from the function
    // and cannot be used in a constructor.
    explicit dispatch_fixture(manifest::resolved_tables t) {
        auto b = shell::builder::create();
        EXPECT_TRUE(b.has_value());
        // The compiled manifest supplies the rest; its authority is replaced by one made from `t`
        // before the manifest is moved into build(), so the checks of a test meet only that test's
        // tables.
        auto m = manifest::build();
        EXPECT_TRUE(m.has_value());
        (*m)->authority = manifest::permission_authority({}, std::move(t));
        // The probe is the only extension added by hand. It ends up ahead of the built-in ones,
        // which the test of the extension order relies on.
        b->add_extension(std::make_unique<recording_extension>());
        auto built = std::move(*b).build(std::move(*m), host);
        EXPECT_TRUE(built.has_value());
        app = std::move(*built);
        host::window_options window;
        window.label = "frame";
        host::webview_options webview;
        webview.label = "view";
        webview.url = std::string(hosted) + "/";
        EXPECT_TRUE(app->create_webview_window(std::move(window), std::move(webview)).has_value());
    }

    /// Every answer `command` gets from `caller`, with `headers`.
    std::vector<bridge::invoke_response> call(std::string command, std::string_view caller = hosted,
                                              std::vector<host::http_header> headers = {}) {
        // Collecting the answers in a vector makes a missing or a repeated one visible: a
        // comparison with once(...) fails for zero or two elements as well as for wrong content.
        // Only answers given before dispatch returns are seen, as the vector is handed back right
        // after.
        std::vector<bridge::invoke_response> answers;
        // The labels are those of the window and web view the constructor made, so label patterns
        // in the tables are tried against "frame" and "view". The invoke key stays empty: this
        // level is entered after the transport, where the key is tested.
        shell::dispatch(*app,
                        bridge::invoke_request{.command = std::move(command),
                                               .caller = *url::url::parse(caller),
                                               .body = test_support::json_body(nlohmann::json::object()),
                                               .headers = std::move(headers),
                                               .invoke_key = {},
                                               .webview_label = "view",
                                               .window_label = "frame"},
                        [&answers](bridge::invoke_response r) { answers.push_back(std::move(r)); });
        return answers;
    }
};

std::vector<bridge::invoke_response> once(bridge::invoke_response r) { return {std::move(r)}; }

// Wraps a refusal's text the way bridge::failure does, as the single answer of a call.
std::vector<bridge::invoke_response> refused(std::string text) { return once(bridge::failure(std::move(text))); }

// Granted from the hosted origin in the window "frame": the probe's ping and a command it lacks,
// an extension no one registered, a name-only family's command. The channel fetch is denied, which
// must make no difference.
manifest::resolved_tables granting_table() {
    // Makes a fresh one-element list for each row. The scope id 1 is what the probe reports back,
    // hence "entries":[1] in the answer of the granted ping.
    const auto granted = [] { return std::vector{remote_entry("https://app.test/*", {"frame"}, {}, 1)}; };
    return tables({{"plugin:probe|ping", granted()},
                   {"plugin:probe|nothing", granted()},
                   {"plugin:ghost|x", granted()},
                   {"plugin:window|minimize", granted()},
                   {"plugin:__SHELL_CHANNEL__|other", granted()}},
                  {{std::string(bridge::channel_fetch_command), {remote_entry("https://*/*", {"*"})}}});
}

// One call and everything it must be answered with. The suite's name generator works from these
// rows, and GoogleTest wants the resulting names unique and made of letters, digits and
// underscores.
struct answer_row {
    const char* name;
    std::string command;
    std::vector<bridge::invoke_response> answers;
};

class dispatch_answers : public testing::TestWithParam<answer_row> {};

// Compares the whole list of answers, so each row also proves that its call is answered exactly
// once.
TEST_P(dispatch_answers, answer_once_in_order_of_the_checks) {
    dispatch_fixture f(granting_table());
    EXPECT_EQ(f.call(GetParam().command), GetParam().answers);
}

// The texts show which check ended a call. "plugin:nowhere|x" has no grant and stops at the ACL,
// though no such extension exists either; "plugin:ghost|x" is granted and stops at the extension
// lookup; "plugin:probe|nothing" passes both and stops at the command. The denied channel fetch
// gets as far as complaining about its header, so it ran. "ping" has no plugin prefix and the
// tables have no application manifest, so it is not refused by the ACL. The empty command leaves
// two spaces in its text.
INSTANTIATE_TEST_SUITE_P(
    calls, dispatch_answers,
    testing::Values(
        answer_row{"granted_command_runs", "plugin:probe|ping",
                   once(bridge::json_answer{R"({"command":"ping","entries":[1],"window":"frame"})"})},
        answer_row{"built_in_not_granted", "plugin:window|set_title",
                   refused("Command plugin:window|set_title not allowed by ACL")},
        answer_row{"unknown_extension_not_granted_is_refused_before_lookup", "plugin:nowhere|x",
                   refused("Command plugin:nowhere|x not allowed by ACL")},
        answer_row{"granted_without_extension", "plugin:ghost|x", refused("plugin ghost not found")},
        answer_row{"granted_without_such_command", "plugin:probe|nothing", refused("Command nothing not found")},
        answer_row{"granted_in_a_name_only_family", "plugin:window|minimize", refused("Command minimize not found")},
        answer_row{"tray_has_no_extension", "plugin:tray|new", refused("Command plugin:tray|new not allowed by ACL")},
        answer_row{"channel_other_than_fetch_not_granted", "plugin:__SHELL_CHANNEL__|fetch_all",
                   refused("Command plugin:__SHELL_CHANNEL__|fetch_all not allowed by ACL")},
        answer_row{"channel_other_than_fetch_granted", "plugin:__SHELL_CHANNEL__|other",
                   refused("Command other not found")},
        answer_row{"channel_fetch_denied_still_runs", std::string(bridge::channel_fetch_command),
                   refused("missing channel id header")},
        answer_row{"application_command", "ping", refused("Command ping not found")},
        answer_row{"empty_key", "", refused("Command  not found")}),
    row_name);

// The caller is the hosted origin, in window "frame" and web view "view". Entry 1 names another
// window but matches by web view; entry 2 matches each window but is for the shell's own pages, so
// it is dropped; entry 3 matches through the pattern "fr*". The probe therefore sees [1,3], in
// table order.
TEST(dispatch, the_window_label_comes_from_the_registry_and_a_web_view_pattern_is_enough) {
    dispatch_fixture f(tables({{"plugin:probe|ping",
                                {remote_entry("https://app.test/*", {"main"}, {"view"}, 1), local_entry({"*"}, {}, 2),
                                 remote_entry("https://app.test/*", {"fr*"}, {}, 3)}}}));
    EXPECT_EQ(f.call("plugin:probe|ping"),
              once(bridge::json_answer{R"({"command":"ping","entries":[1,3],"window":"frame"})"}));
}

// The denied entry names a window that does not exist here and still refuses the hosted origin,
// although the allowed entry covers all windows. A page of the shell is not touched by it, because
// the denied entry has a remote context.
TEST(dispatch, a_denied_remote_entry_refuses_the_hosted_origin_but_not_the_shells_pages) {
    dispatch_fixture f(tables({{"plugin:probe|ping", {remote_entry("https://app.test/*", {"*"}), local_entry({"*"})}}},
                              {{"plugin:probe|ping", {remote_entry("https://app.test/*", {"nowhere"})}}}));
    EXPECT_EQ(f.call("plugin:probe|ping"), refused("Command plugin:probe|ping not allowed by ACL"));
    EXPECT_EQ(f.call("plugin:probe|ping", "shell://localhost/index.html").size(), 1u);
    // Only the kind of answer matters here: anything but a failure means the call got through to
    // the probe.
    EXPECT_FALSE(std::holds_alternative<bridge::failure_answer>(f.call("plugin:probe|ping", "shell://localhost/")[0]));
}

// With the flag set, commands without a plugin prefix are looked up in the tables as well. "ping"
// is now refused by the ACL, where the row "application_command" above gets "not found"; "granted"
// passes the check and fails only because the application has no such command.
TEST(dispatch, a_permission_manifest_of_the_application_guards_its_commands_too) {
    auto t = tables({{"granted", {remote_entry("https://app.test/*", {"*"})}}});
    t.has_app_manifest = true;
    dispatch_fixture f(std::move(t));
    EXPECT_EQ(f.call("ping"), refused("Command ping not allowed by ACL"));
    EXPECT_EQ(f.call("granted"), refused("Command granted not found"));
}

// The tables are empty, so nothing grants the fetch, and it works for the hosted origin and for a
// shell page alike.
TEST(dispatch, the_channel_fetch_serves_each_queued_body_once_to_any_caller) {
    dispatch_fixture f(tables({}));
    // The id travels as decimal text in a header, not in the body, which call() leaves an empty
    // object.
    const auto fetch = [&](std::uint32_t id, std::string_view caller) {
        return f.call(std::string(bridge::channel_fetch_command), caller, {{"Shell-Channel-Id", std::to_string(id)}});
    };
    const std::uint32_t id = f.app->channel_data().put(bridge::binary{"bytes"});
    EXPECT_EQ(fetch(id, hosted), once(bridge::binary{"bytes"}));
    // The first fetch took the body out of the queue, so the same id finds nothing the second
    // time.
    EXPECT_EQ(fetch(id, hosted), refused("data not found"));
    // A body comes back as the kind it was queued as: the binary one above as binary, this one as
    // JSON.
    const std::uint32_t local_id = f.app->channel_data().put(bridge::json_answer{"[1]"});
    EXPECT_EQ(fetch(local_id, "shell://localhost/"), once(bridge::json_answer{"[1]"}));
}

// ---- the registered extensions ------------------------------------------------------------------

TEST(builtin_extensions, come_after_the_programs_own_in_table_order_with_no_tray) {
    dispatch_fixture f(tables({}));
    std::vector<std::string_view> names;
    for (const auto& e : f.app->extensions()) names.push_back(e->name());
    EXPECT_EQ(names, (std::vector<std::string_view>{"probe", "path", "event", "window", "webview", "app", "menu",
                                                    "image", "resources", "__SHELL_CHANNEL__"}));
}

// Pairs the made extensions with the table by index, so the sizes are asserted first to keep the
// loop within both.
TEST(builtin_extensions, each_made_extension_carries_the_name_of_its_row) {
    const auto made = shell::make_builtin_extensions();
    ASSERT_TRUE(made);
    ASSERT_EQ(made->size(), shell::builtin_extensions.size());
    for (std::size_t i = 0; i < made->size(); ++i) EXPECT_EQ((*made)[i]->name(), shell::builtin_extensions[i].name);
}

// ---- typed arguments ----------------------------------------------------------------------------

struct argument_row {
    const char* name;
    bridge::invoke_body body;
    // The value to be read or, for a failure, how the error's description begins. The test
    // compares with starts_with, so a row may leave the end of the message open, as "other_type"
    // does.
    std::expected<int, std::string> value;
};

class command_arguments : public testing::TestWithParam<argument_row> {};

// Calls command_argument on a hand-made call without any dispatch, so no grant is needed. The
// error names the command in its short form, `set_size`, not the full key in the request.
TEST_P(command_arguments, are_read_by_key_and_type_without_throwing) {
    dispatch_fixture f(tables({}));
    shell::command_call call{.application = *f.app,
                             .command = "set_size",
                             .request = {.command = "plugin:window|set_size",
                                         .caller = *url::url::parse(hosted),
                                         .body = GetParam().body,
                                         .headers = {},
                                         .invoke_key = {},
                                         .window_label = "frame"},
                             .access = {}};
    const auto read = shell::command_argument<int>(call, "width");
    // Both sides must agree on success before either is dereferenced below; on a mismatch the
    // description is printed.
    ASSERT_EQ(read.has_value(), GetParam().value.has_value()) << (read ? "" : read.error().description);
    if (read) {
        EXPECT_EQ(*read, *GetParam().value);
    } else {
        EXPECT_TRUE(read.error().description.starts_with(GetParam().value.error())) << read.error().description;
    }
}

// The last two rows hold 640 in a form one might expect to work, as an array element and as raw
// bytes. Both are refused, since arguments are looked up by key in a JSON object.
INSTANTIATE_TEST_SUITE_P(
    bodies, command_arguments,
    testing::Values(argument_row{"present", test_support::json_body(nlohmann::json{{"width", 640}}), 640},
                    argument_row{"missing", test_support::json_body(nlohmann::json::object()),
                                 std::unexpected("invalid args `width` for command `set_size`: missing")},
                    argument_row{"other_type", test_support::json_body(nlohmann::json{{"width", "wide"}}),
                                 std::unexpected("invalid args `width` for command `set_size`: ")},
                    argument_row{"not_an_object", test_support::json_body(nlohmann::json::array({640})),
                                 std::unexpected("invalid args `width` for command `set_size`: the arguments are not")},
                    argument_row{
                        "raw_bytes", bridge::binary{"640"},
                        std::unexpected("invalid args `width` for command `set_size`: the arguments are not")}),
    row_name);

}  // namespace
