#include "manifest/shell_scheme_server.h"

namespace ormel::manifest {

shell_scheme_server::shell_scheme_server(const asset_table& assets, const security_settings& security)
    : m_assets(&assets),
      m_security(&security),
      m_unknown_view(
          std::make_shared<const shell_request_context>(shell_request_context{"null", &assets, &security, {}})) {}

shell_scheme_server::context_ptr shell_scheme_server::context_for_new_webview(std::string_view initial_address,
                                                                              resource_request_hook on_response) const {
    return std::make_shared<const shell_request_context>(
        shell_request_context{window_origin_of(initial_address), m_assets, m_security, std::move(on_response)});
}

}  // namespace ormel::manifest
