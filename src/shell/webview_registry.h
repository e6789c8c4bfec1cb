#pragma once
// The windows and web views of the application, by label: the one record of which labels exist,
// which the shell consults before it asks the host for anything, and what each web view's
// `shell` requests are answered with.

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/shell_scheme.h"
#include "support/error.h"

namespace ormel::shell {

/// Which windows and web views exist. A label names at most one window and at most one web view.
/// Use it from one thread (the main thread); a scheme context it hands out is immutable, may be
/// read by any thread, and stays valid after its web view is gone, so a request still running
/// never dangles.
class webview_registry {
public:
    using scheme_context = std::shared_ptr<const manifest::shell_request_context>;

    /// Records a window, the web view inside it and the context of the view's `shell` requests.
    /// Refuses a label that is already taken, with "a window with label `L` already exists" or
    /// "a webview with label `L` already exists".
    [[nodiscard]] std::expected<void, support::error> add(std::string window_label, std::string webview_label,
                                                          scheme_context context = {});

    /// Forgets a window and its web view; an unknown label is ignored.
    void remove_window(std::string_view window_label);

    [[nodiscard]] bool has_window(std::string_view label) const;
    [[nodiscard]] bool has_webview(std::string_view label) const;
    /// The label of the window that holds the web view `webview_label`.
    [[nodiscard]] std::optional<std::string> window_of(std::string_view webview_label) const;
    [[nodiscard]] std::size_t window_count() const { return m_webview_of_window.size(); }

    /// The `shell` context of the web view `webview_label`, or null when there is no such view.
    [[nodiscard]] scheme_context scheme_context_of(std::string_view webview_label) const;

private:
    struct webview_entry {
        std::string window_label;
        scheme_context context;
    };
    std::map<std::string, std::string, std::less<>> m_webview_of_window;
    std::map<std::string, webview_entry, std::less<>> m_webviews;
};

}  // namespace ormel::shell
