#pragma once
// The windows and web views of the application, by label.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"

namespace ormel::shell {

/// Which windows and web views exist. A label names at most one window and at most one web view.
class webview_registry {
public:
    /// Records a window and the web view inside it. Refuses a label that is already taken, with
    /// "a window with label `L` already exists" or "a webview with label `L` already exists".
    [[nodiscard]] std::expected<void, error> add(std::string window_label, std::string webview_label);

    /// Forgets a window and its web view; an unknown label is ignored.
    void remove_window(std::string_view window_label);

    [[nodiscard]] bool has_window(std::string_view label) const;
    [[nodiscard]] bool has_webview(std::string_view label) const;
    /// The label of the window that holds the web view `webview_label`.
    [[nodiscard]] std::optional<std::string> window_of(std::string_view webview_label) const;
    [[nodiscard]] std::size_t window_count() const { return m_webview_of_window.size(); }

private:
    std::map<std::string, std::string, std::less<>> m_webview_of_window;
    std::map<std::string, std::string, std::less<>> m_window_of_webview;
};

}  // namespace ormel::shell
