// The finished page scripts, checked by a real JavaScript engine: every one parses, and the
// bridge behaves in a small fake window (bridge_harness.js). Skipped where node is not installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/script_list.h"
#include "node_scripts.h"

namespace {

using ormel::host::user_script;

constexpr std::string_view key = "rq:^&x0/Y*$#[]{}@%.-";

using ormel::test_support::run_command;

class scripts_in_node_test : public ormel::test_support::node_scripts_test {
protected:
    // Every script of a web view with every optional script on, the invoke initialization among them.
    static std::vector<user_script> full_list() {
        static const std::string initialization = ormel::bridge::invoke_initialization_script(key, "linux").value();
        static const std::vector<user_script> extension{{"window.fromExtension = true;", true}};
        return ormel::bridge::build_script_list({.window_label = "main",
                                                 .webview_label = "main",
                                                 .settings = {.https_scheme = false, .zoom_hotkeys = true},
                                                 .freeze_prototype = true,
                                                 .extension_scripts = extension,
                                                 .extra_scripts = {},
                                                 .invoke_initialization = initialization})
            .value();
    }
};

TEST_F(scripts_in_node_test, every_finished_script_parses) {
    const auto list = full_list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = write("script_" + std::to_string(i) + ".js", list[i].source);
        const auto checked = run_command("node --check '" + path + "'");
        EXPECT_EQ(checked.status, 0) << "script " << i << ":\n" << checked.output;
    }
}

TEST_F(scripts_in_node_test, bridge_behaves_in_a_fake_window) {
    // The declaration, invoke initialization, metadata and bootstrap, as a page gets them.
    auto list = full_list();
    std::string command = "node '" ORMEL_BRIDGE_HARNESS "' '" + std::string(key) + "'";
    for (std::size_t i = 0; i < 4; ++i) {
        command += " '" + write("script_" + std::to_string(i) + ".js", list[i].source) + "'";
    }
    const auto harness = run_command(command);
    EXPECT_EQ(harness.status, 0) << harness.output;
    EXPECT_NE(harness.output.find("bridge harness: all checks passed"), std::string::npos) << harness.output;
}

}  // namespace
