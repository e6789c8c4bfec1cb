#pragma once
// The navigation and new-window policy of the main window: which addresses stay inside the
// window, which are handed to the desktop's default handler, and how each request the web engine
// reports is decided, its address parsed once.

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "support/error.h"
#include "url/url.h"

namespace ormel::policy {

/// Whether `target` stays inside the window whose start address is `reference`.
///
/// "about" and "shell" addresses are always internal. Otherwise only http and https targets on
/// the reference's host (compared as serialized by the URL parser, ASCII-lowered, port left out)
/// are internal: with the reference's own scheme, or https on an http reference. Port, user
/// name, password, path, query and fragment never take part; a sub-domain is another host.
[[nodiscard]] bool is_internal_target(const url::url& reference, const url::url& target);

/// What the policy needs of the running shell. Every member must be set.
struct shell_actions {
    /// Opens the address text with the desktop's default handler for its scheme.
    std::function<std::expected<void, support::error>(std::string_view target)> open_url;
    /// Queues, to run after the current callback has answered, a navigation of the web view
    /// labelled `main` to the address text; does nothing when no such view exists then.
    std::function<void(std::string target)> navigate_main_later;
    /// Tells the user, in the window labelled `main` and without blocking its page, a sentence
    /// about something that did not happen.
    std::function<void(std::string_view text)> tell_user;
    /// Whether every extension of the shell lets the window go to `target`, an address that
    /// stays inside; false keeps the window where it is.
    std::function<bool(const url::url& target)> extensions_allow;
};

/// Hands `target` to the desktop when its scheme is tel, http, https or mailto; any other scheme
/// is left alone. A hand-over that fails is told to the user in the desktop's words (no
/// application set up for the scheme, or the system's reason); nothing else changes.
void open_outside(const shell_actions& shell, const url::url& target);

/// The navigation callback: an internal target proceeds unless an extension vetoes it, any other
/// is cancelled after being handed outside (no extension is asked about it).
[[nodiscard]] host::navigation_decision on_navigation(const url::url& reference, const shell_actions& shell,
                                                      const url::url& target);

/// The new-window callback: never opens a window. An internal target is loaded in the window
/// labelled `main` (queued, after this answer), any other target is handed outside.
[[nodiscard]] host::new_window_decision on_new_window(const url::url& reference, const shell_actions& shell,
                                                      const url::url& target);

using navigation_target_callback = std::function<host::navigation_decision(const url::url& target)>;
using new_window_target_callback = std::function<host::new_window_decision(const url::url& target)>;

/// The handling around the navigation callback, where the request's address is parsed, once:
/// downloads, requests without an address and addresses that do not parse are cancelled without
/// asking it; everything else is its call.
[[nodiscard]] host::navigation_decision judge_navigation(const host::navigation_request& request,
                                                         const navigation_target_callback& decide);

/// The handling around the new-window callback: an empty address asks for
/// "about:blank", an address that does not parse is denied without asking it.
[[nodiscard]] host::new_window_decision judge_new_window(const host::new_window_request& request,
                                                         const new_window_target_callback& decide);

}  // namespace ormel::policy
