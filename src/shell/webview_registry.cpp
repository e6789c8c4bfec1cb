/*
 * Keeps two maps in step: window label to web view label, and web view label to its window and
 * scheme context. Adding checks both labels before writing to either map, and removing a window
 * erases from both, so a refused add changes nothing and each lookup needs only one map.
 */
#include "shell/webview_registry.h"

namespace ormel::shell {

std::expected<void, support::error> webview_registry::add(std::string window_label, std::string webview_label,
                                                          scheme_context context) {
    if (m_webview_of_window.contains(window_label)) {
        return std::unexpected(support::error{"a window with label `" + window_label + "` already exists"});
    }
    if (m_webviews.contains(webview_label)) {
        return std::unexpected(support::error{"a webview with label `" + webview_label + "` already exists"});
    }
    // Both labels are copied here because the next line still needs them, and moves them.
    m_webviews.emplace(webview_label, webview_entry{window_label, std::move(context)});
    m_webview_of_window.emplace(std::move(window_label), std::move(webview_label));
    return {};
}

void webview_registry::remove_window(std::string_view window_label) {
    const auto it = m_webview_of_window.find(window_label);
    if (it == m_webview_of_window.end()) return;
    // The web view goes first: its label is read from the window's entry, which the next line
    // destroys.
    m_webviews.erase(it->second);
    m_webview_of_window.erase(it);
}

bool webview_registry::has_window(std::string_view label) const { return m_webview_of_window.contains(label); }

bool webview_registry::has_webview(std::string_view label) const { return m_webviews.contains(label); }

std::optional<std::string> webview_registry::window_of(std::string_view webview_label) const {
    const auto it = m_webviews.find(webview_label);
    if (it == m_webviews.end()) return std::nullopt;
    return it->second.window_label;
}

webview_registry::scheme_context webview_registry::scheme_context_of(std::string_view webview_label) const {
    const auto it = m_webviews.find(webview_label);
    // Null also comes back for a view added without a context, so it does not prove the label
    // unknown.
    return it == m_webviews.end() ? nullptr : it->second.context;
}

}  // namespace ormel::shell
