#pragma once
// The `shell` scheme across web views: one request context per web view, made when the view is
// created, handed to each request of that view.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "manifest/shell_scheme.h"

namespace ormel::manifest {

/// Keeps the request contexts of the web views that the scheme serves. Use it from one thread
/// (the main thread); a context it hands out is immutable and may be read by any thread, and it
/// stays valid after its web view is gone, so a request still running never dangles.
class shell_scheme_server {
public:
    /// `assets` and `security` must outlive the server and every context it hands out.
    shell_scheme_server(const asset_table& assets, const security_settings& security);

    /// Makes the context of a new web view; its window origin is that of `initial_address`,
    /// computed now, once. A label already known gets a new context.
    void add_webview(std::string label, std::string_view initial_address,
                     resource_request_hook on_response = {});

    /// Forgets the context of a web view that is gone; an unknown label is ignored.
    void remove_webview(std::string_view label);

    /// Whether a context exists for `label`.
    [[nodiscard]] bool has_webview(std::string_view label) const;

    /// The context of the web view `label`. A request from a view the server does not know (one
    /// the engine made by itself) gets a context whose window origin is "null", so that no page
    /// of another origin is let in by accident.
    [[nodiscard]] std::shared_ptr<const shell_request_context> context_for(std::string_view label) const;

private:
    const asset_table* m_assets;
    const security_settings* m_security;
    std::map<std::string, std::shared_ptr<const shell_request_context>, std::less<>> m_contexts;
    std::shared_ptr<const shell_request_context> m_unknown_view;
};

}  // namespace ormel::manifest
