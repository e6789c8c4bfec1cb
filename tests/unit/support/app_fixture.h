#pragma once
// The application as the program builds it — a fresh builder, the compiled-in manifest, the
// test's extensions and setup hook — over a fake host that records what the core asks.

#include <gtest/gtest.h>

#include <concepts>
#include <expected>
#include <memory>
#include <utility>
#include <vector>

#include "fake_host.h"
#include "manifest/manifest.h"
#include "shell/app.h"
#include "shell/builder.h"
#include "shell/extension.h"

namespace ormel::test_support {

/// The compiled-in manifest; when it does not build, the calling test fails and gets the reason.
[[nodiscard]] inline std::expected<std::unique_ptr<const manifest::Manifest>, ormel::support::error>
compiled_manifest() {
    auto m = manifest::build();
    EXPECT_TRUE(m.has_value()) << m.error().description;
    if (!m) return std::unexpected(ormel::support::error{m.error().description});
    return std::move(*m);
}

/// Builds the application over `host` from a fresh builder and the compiled-in manifest, with
/// `extensions` added in order and `setup` as its setup hook. The build's own refusal is
/// returned; a builder or manifest that cannot be made also fails the calling test.
[[nodiscard]] inline std::expected<std::unique_ptr<shell::app>, ormel::support::error> build_app(
    host::host& host, shell::setup_hook setup = {}, std::vector<std::unique_ptr<shell::extension>> extensions = {}) {
    auto b = shell::builder::create();
    EXPECT_TRUE(b.has_value()) << b.error().description;
    if (!b) return std::unexpected(b.error());
    auto m = compiled_manifest();
    if (!m) return std::unexpected(m.error());
    for (auto& e : extensions) b->add_extension(std::move(e));
    b->set_setup(std::move(setup));
    return std::move(*b).build(std::move(*m), host);
}

/// A built application and the host it runs on. The test fails when the build does, and `app`
/// stays empty.
template <std::derived_from<host::host> host_type>
struct basic_app_fixture {
    host_type host;
    std::unique_ptr<shell::app> app;

    explicit basic_app_fixture(shell::setup_hook setup = {},
                               std::vector<std::unique_ptr<shell::extension>> extensions = {}) {
        auto built = build_app(host, std::move(setup), std::move(extensions));
        EXPECT_TRUE(built.has_value()) << built.error().description;
        if (built) app = std::move(*built);
    }
};

using app_fixture = basic_app_fixture<fake_host>;

}  // namespace ormel::test_support
