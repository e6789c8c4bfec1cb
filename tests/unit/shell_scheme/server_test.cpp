// Request contexts per web view: the origin fixed when the view is created, and what a request
// from a view that is gone or unknown gets.

#include <gtest/gtest.h>

#include "manifest/shell_scheme_server.h"

namespace ormel::manifest {
namespace {

class ShellSchemeServer : public testing::Test {
protected:
    asset_table assets;
    security_settings security;
    shell_scheme_server server{assets, security};
};

TEST_F(ShellSchemeServer, GivesEachWebViewTheOriginOfItsInitialAddress) {
    server.add_webview("main", "https://app.example:8443/start?x#y");
    server.add_webview("second", "data:text/html,hi");
    EXPECT_EQ(server.context_for("main")->window_origin, "https://app.example:8443");
    EXPECT_EQ(server.context_for("second")->window_origin, "null");
    const auto response = answer_shell_request(*server.context_for("main"), "shell://localhost/");
    EXPECT_EQ(*response.header("Access-Control-Allow-Origin"), "https://app.example:8443");
}

TEST_F(ShellSchemeServer, AnUnknownWebViewGetsTheNullOrigin) {
    server.add_webview("main", "https://app.example/");
    EXPECT_FALSE(server.has_webview("other"));
    EXPECT_EQ(server.context_for("other")->window_origin, "null");
    EXPECT_EQ(server.context_for("")->window_origin, "null");
    EXPECT_EQ(answer_shell_request(*server.context_for(""), "shell://localhost/").status, 200);
}

TEST_F(ShellSchemeServer, AContextOutlivesItsWebViewForRequestsStillRunning) {
    server.add_webview("main", "https://app.example/");
    const auto running = server.context_for("main");
    server.remove_webview("main");
    EXPECT_FALSE(server.has_webview("main"));
    EXPECT_EQ(running->window_origin, "https://app.example");
    EXPECT_EQ(answer_shell_request(*running, "shell://localhost/").status, 200);
    server.remove_webview("main");  // twice is harmless
}

TEST_F(ShellSchemeServer, ARecreatedWebViewGetsANewContext) {
    server.add_webview("main", "https://one.example/");
    server.add_webview("main", "https://two.example/");
    EXPECT_EQ(server.context_for("main")->window_origin, "https://two.example");
}

}  // namespace
}  // namespace ormel::manifest
