// The application's side of events: delivering them to pages, and what it follows of each
// window's life, with the built-in events that come of it.
#include "bridge/builtin_events.h"
#include "bridge/event_scripts.h"
#include "bridge/json_text.h"
#include "shell/app.h"

namespace ormel::shell {

namespace events = bridge::builtin_events;

std::expected<void, support::error> app::emit(std::string_view event, std::string_view payload_text,
                                              const bridge::event_filter& filter) {
    // Collected under the registry's lock, delivered after it is released: a page's listener
    // may call back into the registry while its script runs.
    for (const bridge::delivery& d : m_listeners.collect(event, filter)) {
        auto done = evaluate_script(d.webview_label, bridge::delivery_script(event, payload_text, d.ids));
        if (!done) return done;
    }
    return {};
}

std::function<void()> app::forgetting_listeners(std::string webview_label, std::function<void()> callback) {
    // A new document has none of the old one's listeners: their records would only send it ids
    // it does not know.
    return [this, webview_label = std::move(webview_label), callback = std::move(callback)] {
        m_listeners.forget_webview(webview_label);
        if (callback) callback();
    };
}

host::window_events app::window_events_for(std::string window_label, std::string webview_label) {
    // Emitted on the main thread from the host's callbacks, which have nobody to report a failed
    // delivery to.
    const auto to_window = [this, window_label](std::string_view event, const nlohmann::json& payload) {
        static_cast<void>(emit(event, bridge::json_text(payload), bridge::event_filter::window(window_label)));
    };
    return host::window_events{
        .on_close_requested =
            [this, to_window, window_label] {
                // A page that listens for this window's close request closes it itself, with the
                // window commands; a listener of every event does not hold the window.
                const bool held =
                    m_listeners.has_named_listener(events::close_requested, bridge::event_filter::window(window_label));
                to_window(events::close_requested, nullptr);
                return !held;
            },
        .on_destroyed =
            [this, to_window, window_label, webview_label] {
                // The view's own listeners go with it; the others hear that the window is gone.
                m_registry.remove_window(window_label);
                m_listeners.forget_webview(webview_label);
                to_window(events::destroyed, nullptr);
            },
        .on_resized = [to_window](host::physical_size size) { to_window(events::resize, events::size_payload(size)); },
        .on_moved = [to_window](host::physical_position at) { to_window(events::move, events::position_payload(at)); },
        .on_focused = [to_window] { to_window(events::focus, nullptr); },
        .on_blurred = [to_window] { to_window(events::blur, nullptr); },
        .on_scale_changed =
            [to_window](double scale, host::physical_size size) {
                to_window(events::scale_change, events::scale_payload(scale, size));
            },
        .on_appearance_changed =
            [to_window](host::appearance now) { to_window(events::theme_changed, events::theme_payload(now)); },
    };
}

}  // namespace ormel::shell
