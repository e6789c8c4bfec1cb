// The event scripts as a page runs them: the registration of listeners, one delivery to two of
// them, the removal of a listener's callback, and names that would break a careless script.
// The page half runs in node (events_harness.js); skipped where node is not installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/event_scripts.h"
#include "bridge/script_list.h"
#include "node_scripts.h"

namespace {

using namespace ormel::bridge;

// A name with an apostrophe, a line separator, another placeholder's name and a backslash.
const std::string tricky_name = "it's\xE2\x80\xA8__RAW_payload__\\";

TEST(event_scripts, values_holding_placeholder_names_are_left_as_they_are) {
    const std::uint32_t ids[] = {1};
    const std::string script = delivery_script("__RAW_ids__", "\"__RAW_event_name__\"", ids);
    EXPECT_NE(script.find("event: '__RAW_ids__', payload: \"__RAW_event_name__\" }, [1]"), std::string::npos) << script;
}

using ormel::test_support::run_command;

class event_scripts_in_node : public ormel::test_support::node_scripts_test {
protected:
    // The bridge as every page gets it, with the event family's script as the shell wraps it.
    static std::string page() {
        const std::string initialization = invoke_initialization_script("k", "linux").value();
        const std::vector<ormel::host::user_script> extension{{event_plugin_script(), true}};
        const auto list = build_script_list({.window_label = "main",
                                             .webview_label = "main",
                                             .settings = {},
                                             .freeze_prototype = false,
                                             .extension_scripts = extension,
                                             .extra_scripts = {},
                                             .invoke_initialization = initialization})
                              .value();
        std::string out;
        for (const auto& s : list) out += s.source + "\n";
        return out;
    }
};

TEST_F(event_scripts_in_node, listeners_get_one_event_object_with_their_own_id) {
    const std::uint32_t resize_ids[] = {7, 99, 8};
    const std::uint32_t tricky_ids[] = {9};
    const std::string files[] = {
        write("page.js", page()),
        write("listen_a.js", listen_script("shell://resize", 7, {.kind = target_kind::window, .label = "main"}, 101)),
        write("listen_b.js", listen_script("shell://resize", 8, {.kind = target_kind::any, .label = {}}, 102)),
        write("deliver.js", delivery_script("shell://resize", R"({"height":840,"width":1280})", resize_ids)),
        write("tricky_listen.js", listen_script(tricky_name, 9, {.kind = target_kind::app, .label = {}}, 103)),
        write("tricky_deliver.js", delivery_script(tricky_name, "\"__RAW_ids__\"", tricky_ids)),
    };
    std::string command = "node '" ORMEL_EVENTS_HARNESS "'";
    for (const auto& f : files) command += " '" + f + "'";
    const auto harness = run_command(command);
    EXPECT_EQ(harness.status, 0) << harness.output;
    EXPECT_NE(harness.output.find("events harness: all checks passed"), std::string::npos) << harness.output;
}

}  // namespace
