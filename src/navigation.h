#pragma once
// The navigation and new-window policy of the main window: which addresses stay inside the
// window, which are handed to the desktop's default handler, and what the shell does with the
// requests the web engine reports before the two policy callbacks see them.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "opener/opener.h"
#include "url/url.h"

namespace ormel::navigation {

/// Whether `target` stays inside the window whose start address is `reference`.
///
/// "about" and "shell" addresses are always internal. Otherwise only http and https targets on
/// the reference's host (compared as serialized by the URL parser, ASCII-lowered, port left out)
/// are internal: with the reference's own scheme, or https on an http reference. Port, user
/// name, password, path, query and fragment never take part; a sub-domain is another host.
[[nodiscard]] bool is_internal_target(const url::url& reference, const url::url& target);

/// What the policy needs of the running shell. Both members must be set.
struct shell_actions {
    /// Opens the address text with the desktop's default handler for its scheme.
    std::function<std::expected<void, opener::open_error>(std::string_view target)> open_url;
    /// Queues, to run after the current callback has answered, a navigation of the web view
    /// labelled `main` to the address text; does nothing when no such view exists then.
    std::function<void(std::string target)> navigate_main_later;
};

/// Hands `target` to the desktop when its scheme is tel, http, https or mailto; any other scheme
/// is left alone. Whatever the hand-over reports is dropped: the user is never shown a message.
void open_outside(const shell_actions& shell, const url::url& target);

/// The navigation callback: true lets the navigation proceed, false cancels it after handing
/// the target outside.
[[nodiscard]] bool on_navigation(const url::url& reference, const shell_actions& shell,
                                 const url::url& target);

/// The new-window answer of the shell.
enum class new_window_answer { allow, create, deny };

/// The window features a page asked for with its new-window request. Received, never used.
struct window_features {
    std::optional<int> x;
    std::optional<int> y;
    std::optional<int> width;
    std::optional<int> height;
};

/// The new-window callback: never opens a window. An internal target is loaded in the window
/// labelled `main` (queued, after this answer), any other target is handed outside.
[[nodiscard]] new_window_answer on_new_window(const url::url& reference,
                                              const shell_actions& shell,
                                              const url::url& target,
                                              const window_features& features);

/// What the shell answers the engine for a navigation.
enum class navigation_verdict { allow, cancel };

/// A navigation as the engine reports it, before it is parsed.
struct navigation_request {
    /// The request's address text; empty when the request carries none.
    std::string_view address;
    /// True when the engine marks the navigation as a download.
    bool is_download = false;
};

using navigation_callback = std::function<bool(const url::url& target)>;
using new_window_callback =
    std::function<new_window_answer(const url::url& target, const window_features& features)>;

/// The shell's handling around the navigation callback: downloads, requests without an address
/// and addresses that do not parse are cancelled without asking it; everything else is its call.
[[nodiscard]] navigation_verdict judge_navigation(const navigation_request& request,
                                                  const navigation_callback& decide);

/// The shell's handling around the new-window callback: an empty address asks for
/// "about:blank", an address that does not parse is denied without asking it.
[[nodiscard]] new_window_answer judge_new_window(std::string_view address,
                                                 const window_features& features,
                                                 const new_window_callback& decide);

}  // namespace ormel::navigation
