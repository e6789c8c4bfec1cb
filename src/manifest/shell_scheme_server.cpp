#include "manifest/shell_scheme_server.h"

namespace ormel::manifest {

shell_scheme_server::shell_scheme_server(const asset_table& assets, const security_settings& security)
    : m_assets(&assets),
      m_security(&security),
      m_unknown_view(std::make_shared<const shell_request_context>(
          shell_request_context{"null", &assets, &security, {}})) {}

void shell_scheme_server::add_webview(std::string label, std::string_view initial_address,
                                      resource_request_hook on_response) {
    auto context = std::make_shared<const shell_request_context>(
        shell_request_context{window_origin_of(initial_address), m_assets, m_security, std::move(on_response)});
    m_contexts.insert_or_assign(std::move(label), std::move(context));
}

void shell_scheme_server::remove_webview(std::string_view label) {
    if (const auto found = m_contexts.find(label); found != m_contexts.end()) {
        m_contexts.erase(found);
    }
}

bool shell_scheme_server::has_webview(std::string_view label) const {
    return m_contexts.contains(label);
}

std::shared_ptr<const shell_request_context> shell_scheme_server::context_for(std::string_view label) const {
    const auto found = m_contexts.find(label);
    return found == m_contexts.end() ? m_unknown_view : found->second;
}

}  // namespace ormel::manifest
