#pragma once
// The `shell` scheme across web views: the request context each web view gets when it is
// created, and the one a request from a view nobody knows gets. Which view has which context
// is the shell's web-view registry's to record.

#include <memory>
#include <string_view>

#include "manifest/shell_scheme.h"

namespace ormel::manifest {

class shell_scheme_server {
public:
    using context_ptr = std::shared_ptr<const shell_request_context>;

    /// `assets` and `security` must outlive the server and every context it hands out.
    shell_scheme_server(const asset_table& assets, const security_settings& security);

    /// The context of a new web view; its window origin is that of `initial_address`, computed
    /// now, once. Immutable: any thread may read it, for as long as it holds it.
    [[nodiscard]] context_ptr context_for_new_webview(std::string_view initial_address,
                                                      resource_request_hook on_response = {}) const;

    /// The context of a request from a view the shell does not know (one the engine made by
    /// itself): its window origin is "null", so that no page of another origin is let in by
    /// accident.
    [[nodiscard]] const context_ptr& unknown_webview() const { return m_unknown_view; }

private:
    const asset_table* m_assets;
    const security_settings* m_security;
    context_ptr m_unknown_view;
};

}  // namespace ormel::manifest
