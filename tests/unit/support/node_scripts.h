#pragma once
// Running page scripts through node, for the tests that check scripts in a real JavaScript
// engine: a fixture with a temporary folder to write scripts into, skipped where node is not
// installed, and a runner that collects a command's output.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace ormel::test_support {

/// What a command gave back: its exit status (-1 when it did not exit) and its stdout and stderr.
struct run_result {
    int status = -1;
    std::string output;
};

/// Runs `command` through the shell and collects what it writes to stdout and stderr.
[[nodiscard]] inline run_result run_command(const std::string& command) {
    run_result result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

/// A test that runs scripts in node: skipped without node, with a fresh folder removed afterwards.
class node_scripts_test : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v node >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "node is not installed, so the page scripts cannot be run through a JavaScript engine";
        }
        std::string pattern = testing::TempDir() + "ormel_node_scripts_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    /// Writes `text` to `name` in the folder; returns its path.
    std::string write(const std::string& name, std::string_view text) const {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder;
};

}  // namespace ormel::test_support
