#pragma once
// Assembles the application: the per-launch invoke key and the page script that carries it, the
// extensions by name and one setup hook.

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "bridge/invoke_key.h"
#include "host/host.h"
#include "manifest/manifest.h"
#include "shell/app.h"
#include "shell/extension.h"
#include "support/error.h"

namespace ormel::shell {

class builder {
public:
    /// A builder with a fresh invoke key drawn from `entropy`, and the invoke initialization
    /// script rendered from it. Every page script names the operating system `os_name` (test
    /// builds play the other platforms' branches with it). The entropy source's failure is
    /// returned unchanged, as the failing call's error.
    [[nodiscard]] static std::expected<builder, support::error> create(
        const bridge::entropy_source& entropy = bridge::system_entropy, std::string_view os_name = bridge::os_name);

    /// Adds an extension; names must be unique (checked by build()).
    builder& add_extension(std::unique_ptr<extension> ext);
    /// Sets the hook that runs once the event loop is ready.
    builder& set_setup(setup_hook hook);
    /// Test builds only: lets `intercept` wrap the dispatch of page calls.
    builder& intercept_dispatch(dispatch_interceptor intercept);

    [[nodiscard]] std::string_view invoke_key() const { return m_invoke_key; }

    /// Builds the application over `host`, with the built-in extensions registered after the
    /// added ones. Fails when two extensions share a name.
    [[nodiscard]] std::expected<std::unique_ptr<app>, support::error> build(
        std::unique_ptr<const manifest::Manifest> manifest, host::host& host) &&;

private:
    builder(std::string invoke_key, std::string invoke_initialization, std::string os_name)
        : m_invoke_key(std::move(invoke_key)),
          m_invoke_initialization(std::move(invoke_initialization)),
          m_os_name(std::move(os_name)) {}

    std::string m_invoke_key;
    std::string m_invoke_initialization;
    std::string m_os_name;
    dispatch_interceptor m_intercept;
    std::vector<std::unique_ptr<extension>> m_extensions;
    setup_hook m_setup;
};

}  // namespace ormel::shell
