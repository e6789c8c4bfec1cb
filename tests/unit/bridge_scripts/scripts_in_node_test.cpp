// The finished page scripts, checked by a real JavaScript engine: every one parses, and the
// bridge behaves in a small fake window (bridge_harness.js). Skipped where node is not installed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/script_list.h"

namespace {

using ormel::host::user_script;

constexpr std::string_view key = "rq:^&x0/Y*$#[]{}@%.-";

struct run_result {
    int status = -1;
    std::string output;
};

// Runs `command` through the shell and collects what it writes to stdout and stderr.
run_result run(const std::string& command) {
    run_result result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class scripts_in_node_test : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v node >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "node is not installed, so the page scripts cannot be run through a JavaScript engine";
        }
        std::string pattern = testing::TempDir() + "ormel_bridge_scripts_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    std::string write(const std::string& name, std::string_view text) const {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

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

    std::filesystem::path folder;
};

TEST_F(scripts_in_node_test, every_finished_script_parses) {
    const auto list = full_list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = write("script_" + std::to_string(i) + ".js", list[i].source);
        const run_result checked = run("node --check '" + path + "'");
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
    const run_result harness = run(command);
    EXPECT_EQ(harness.status, 0) << harness.output;
    EXPECT_NE(harness.output.find("bridge harness: all checks passed"), std::string::npos) << harness.output;
}

}  // namespace
