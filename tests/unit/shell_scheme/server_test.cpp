// Request contexts per web view: the origin fixed when the view is created, and what a request
// from a view that is gone or unknown gets. The shell's registry records which view has which.

#include <gtest/gtest.h>

#include "manifest/shell_scheme_server.h"
#include "shell/webview_registry.h"

namespace ormel::manifest {
namespace {

class ShellSchemeServer : public testing::Test {
protected:
    void add(const std::string& label, std::string_view initial_address) {
        ASSERT_TRUE(registry.add(label, label, server.context_for_new_webview(initial_address)).has_value());
    }
    // What the shell answers a request with: the view's own context, or the unknown view's.
    [[nodiscard]] shell_scheme_server::context_ptr context_for(std::string_view label) const {
        auto context = registry.scheme_context_of(label);
        return context ? context : server.unknown_webview();
    }

    asset_table assets;
    security_settings security;
    shell_scheme_server server{assets, security};
    shell::webview_registry registry;
};

TEST_F(ShellSchemeServer, GivesEachWebViewTheOriginOfItsInitialAddress) {
    add("main", "https://app.example:8443/start?x#y");
    add("second", "data:text/html,hi");
    EXPECT_EQ(context_for("main")->window_origin, "https://app.example:8443");
    EXPECT_EQ(context_for("second")->window_origin, "null");
    const auto response = answer_shell_request(*context_for("main"), "shell://localhost/");
    EXPECT_EQ(*response.header("Access-Control-Allow-Origin"), "https://app.example:8443");
}

TEST_F(ShellSchemeServer, AnUnknownWebViewGetsTheNullOrigin) {
    add("main", "https://app.example/");
    EXPECT_FALSE(registry.has_webview("other"));
    EXPECT_EQ(context_for("other")->window_origin, "null");
    EXPECT_EQ(context_for("")->window_origin, "null");
    EXPECT_EQ(answer_shell_request(*context_for(""), "shell://localhost/").status, 200);
}

TEST_F(ShellSchemeServer, AContextOutlivesItsWebViewForRequestsStillRunning) {
    add("main", "https://app.example/");
    const auto running = context_for("main");
    registry.remove_window("main");
    EXPECT_FALSE(registry.has_webview("main"));
    EXPECT_EQ(running->window_origin, "https://app.example");
    EXPECT_EQ(answer_shell_request(*running, "shell://localhost/").status, 200);
    registry.remove_window("main");  // twice is harmless
}

TEST_F(ShellSchemeServer, ARecreatedWebViewGetsANewContext) {
    add("main", "https://one.example/");
    registry.remove_window("main");
    add("main", "https://two.example/");
    EXPECT_EQ(context_for("main")->window_origin, "https://two.example");
}

}  // namespace
}  // namespace ormel::manifest
