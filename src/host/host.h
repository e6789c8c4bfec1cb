#pragma once
// What the core needs of a desktop platform: an event loop, windows that each hold one web view,
// custom URI schemes, script evaluation, a menu bar, an About panel and the desktop's default
// handlers. Everything is said in the
// core's terms (labels, URL texts, scripts, plain requests and responses); an adapter such as
// host/gtk/ maps it onto a toolkit. Every member is called on the main thread unless it says
// otherwise.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "menu/menu.h"
#include "support/error.h"
#include "url/code_points.h"

namespace ormel::host {

/// The user's languages, most wanted first, as the session names them: what the page's text is
/// checked against (dictionary names, "fr_FR") and what pages are told the user reads (language
/// tags, "fr-FR").
struct session_languages {
    std::vector<std::string> dictionaries;
    std::vector<std::string> tags;
    friend bool operator==(const session_languages&, const session_languages&) = default;
};

/// A size in logical (device-independent) units.
struct size {
    int width = 0;
    int height = 0;
    friend bool operator==(const size&, const size&) = default;
};

// ---- Navigation and new-window decisions ------------------------------------------------------

/// One navigation that the web engine is about to perform, as the engine reports it.
struct navigation_request {
    std::string url;  ///< the address text; empty when the request has none
    /// The engine marks the navigation as a download (WebKitGTK 6.0 never does: it reports
    /// downloads when the network session starts them).
    bool is_download = false;
    bool user_gesture = false;  ///< a click or a key of the user's led to it
};

enum class navigation_decision { allow, cancel };

/// Decides a navigation, synchronously, on the main thread.
using navigation_callback = std::function<navigation_decision(const navigation_request&)>;

/// A page's request for a new window (window.open, a link with a target).
struct new_window_request {
    std::string url;  ///< the address text; empty for window.open() without one
    bool user_gesture = false;
};

/// The answer to a new-window request: no part of the program asks for a second window, so the
/// one answer is that none opens (the policy may load the address elsewhere).
enum class new_window_decision { deny };

using new_window_callback = std::function<new_window_decision(const new_window_request&)>;

/// A page's request for capture devices (getUserMedia).
struct media_request {
    std::string page_url;  ///< the view's top-level address; the engine names no frame
    bool audio = false;
    bool video = false;
    bool display = false;  ///< screen or window capture
};

/// The answer to a page's request for a permission (capture devices, notifications).
enum class permission_decision { grant, deny };

using media_callback = std::function<permission_decision(const media_request&)>;

/// A page's request to show desktop notifications (Notification.requestPermission).
struct notification_request {
    std::string page_url;  ///< the view's top-level address; the engine names no frame
};

using notification_callback = std::function<permission_decision(const notification_request&)>;

// ---- Windows and web views ---------------------------------------------------------------------

/// A native window. Sizes are of the content area, which is the web view itself; a menu bar the
/// platform puts inside the window comes on top of it.
struct window_options {
    std::string label;
    std::string title;
    size inner_size{800, 600};
    std::optional<size> min_inner_size;
    bool resizable = true;
    bool centered = true;  ///< no position is given: centre it on its screen
    bool focused = true;   ///< bring it to the front with keyboard focus when shown
};

/// A script the web view runs at the start of every document, before the page's own scripts.
struct user_script {
    std::string source;
    bool main_frame_only = true;
};

/// A message a page handed to the web view's native channel, through the page global `ipc`.
struct channel_message {
    std::string text;        ///< the message as the page gave it
    std::string sender_url;  ///< the address of the top document that sent it
};

/// Receives the messages of one web view's native channel, on the main thread.
using channel_message_callback = std::function<void(channel_message)>;

/// The back and forward buttons of a mouse: the shell hands them to the page itself.
enum class history_button { back, forward };

/// A press or release of a history button over a web view.
struct history_button_event {
    bool pressed = true;  ///< false: the button was released
    history_button button = history_button::back;
    /// The buttons held once the event has happened, as a page's `MouseEvent.buttons` mask.
    int buttons = 0;
    int click_count = 1;
    double x = 0;  ///< in the page's coordinates: the view's, divided by its zoom
    double y = 0;
    double screen_x = 0;  ///< the point plus the view's position on the screen
    double screen_y = 0;
    bool ctrl = false;
    bool meta = false;
    bool shift = false;
    bool alt = false;
};

/// Receives the history buttons of one web view, on the main thread.
using history_button_callback = std::function<void(const history_button_event&)>;

/// What a drag over a web view is doing.
enum class drag_phase { enter, over, drop, leave };

/// One step of a drag over a web view, which the shell takes before the engine sees it.
struct drag_event {
    drag_phase phase = drag_phase::enter;
    std::vector<std::string> paths;  ///< the local files dragged, on enter and drop
    double x = 0;                    ///< the pointer in the view's coordinates; 0 on leave
    double y = 0;
};

/// Receives the drags over one web view, on the main thread, after the platform has answered
/// the drag.
using drag_callback = std::function<void(const drag_event&)>;

/// Why a main frame's page could not be reached, as the network tells it.
enum class load_failure {
    no_network,      ///< the computer has no route to any network
    host_not_found,  ///< the server's name resolves to no address
    no_answer,       ///< the server refused, closed or timed out the connection
    certificate,     ///< the server's certificate is not trusted; the page is never loaded
};

/// A main-frame load that failed for a reason of the network's.
struct load_failure_report {
    std::string url;  ///< the address that could not be loaded
    load_failure cause = load_failure::no_answer;
    std::string detail;             ///< the platform's own words for it, for the log
    bool network_available = true;  ///< whether the desktop says a network is there
};

/// The web view inside a window.
struct webview_options {
    std::string label;
    std::string url;                                ///< loaded from the network as soon as the view exists
    std::vector<user_script> scripts;               ///< in injection order
    navigation_callback on_navigation;              ///< unset: every navigation is allowed
    new_window_callback on_new_window;              ///< unset: no window is opened
    media_callback on_media_request;                ///< unset: every capture request is denied
    notification_callback on_notification_request;  ///< unset: notifications are denied
    /// Set: every main-frame document gets the page global `ipc`, a frozen object whose
    /// `postMessage(s)` hands the string `s` to this callback, before the view's scripts run.
    /// Only the top document can reach the channel; sub-frames cannot. Unset: no channel.
    channel_message_callback on_channel_message;
    /// A new document has started in the view's main frame (its load has committed). Unset:
    /// nobody is told.
    std::function<void()> on_document_started;
    /// The view's web process has ended (it crashed or was killed); the view shows nothing until
    /// it is reloaded. Unset: the engine's own handling.
    std::function<void()> on_process_ended;
    /// A main-frame load failed for a reason of the network's. Set: the engine shows no error
    /// page of its own, the callback decides what stands in. Unset: the engine's own.
    std::function<void(const load_failure_report&)> on_load_failed;
    /// The desktop's network became available, or stopped being. Unset: nobody is told.
    std::function<void(bool available)> on_network_changed;
    /// The user asked for a page: a navigation with a gesture (a click, a button of the page) or
    /// a reload from the keyboard or the menu. Unset: nobody is told.
    std::function<void()> on_user_navigation;
    /// Set: the back and forward buttons reach this callback and never the engine. Unset: the
    /// engine's own handling.
    history_button_callback on_history_button;
    /// Set: every drag over the view is the shell's and reaches this callback; drops are
    /// accepted as copies and the page sees neither drag nor drop. Unset: the engine's own.
    drag_callback on_drag;
};

/// A size in physical (device) pixels: logical units times the display's scale factor.
struct physical_size {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const physical_size&, const physical_size&) = default;
};

/// A position on the desktop in physical pixels.
struct physical_position {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const physical_position&, const physical_position&) = default;
};

/// The desktop's light or dark appearance.
enum class appearance { light, dark };

/// What the platform reports about a window's life. Every callback runs on the main thread; an
/// unset one is not called.
struct window_events {
    /// The user or the system asks to close the window; false keeps it open. Unset: it closes.
    std::function<bool()> on_close_requested;
    /// The window and its web view are gone.
    std::function<void()> on_destroyed;
    /// The content area (the web view) has a new size, once per change.
    std::function<void(physical_size)> on_resized;
    /// The window has moved to a new position. A platform that cannot tell never calls it (a
    /// Wayland client is never told where its window is).
    std::function<void(physical_position)> on_moved;
    /// The window became the active one, with keyboard focus.
    std::function<void()> on_focused;
    /// The window stopped being the active one.
    std::function<void()> on_blurred;
    /// The display scale factor of the window changed; with the content area's new physical size.
    std::function<void(double scale_factor, physical_size inner)> on_scale_changed;
    /// The desktop's appearance changed while the window was open.
    std::function<void(appearance)> on_appearance_changed;
};

// ---- Custom URI schemes -----------------------------------------------------------------------

struct http_header {
    std::string name;
    std::string value;
    friend bool operator==(const http_header&, const http_header&) = default;
};

/// The value of the first of `headers` called `name` (compared without regard to ASCII case), or
/// null.
[[nodiscard]] inline const std::string* find_header(std::span<const http_header> headers, std::string_view name) {
    for (const http_header& h : headers) {
        if (url::ascii_iequals(h.name, name)) return &h.value;
    }
    return nullptr;
}

/// What of a page's call is read, and then parsed, on the main thread where it arrives: an
/// ordinary call takes a few microseconds there, less than the trip to a worker and back. The
/// rest of a larger one is read, and the whole parsed, in the background, so that the window
/// never waits on it.
inline constexpr std::size_t main_thread_body_size = 64 << 10;

/// The body of a scheme request: bytes at hand, or bytes the platform reads only when asked, so
/// that a request refused on its headers costs nothing of its body.
class request_body {
public:
    /// Receives the whole body, or the reason it could not be read; on the main thread.
    using receiver = std::move_only_function<void(std::expected<std::string, support::error>)>;
    /// Reads the body and hands it to the receiver once, later, on the main thread; the main loop
    /// runs on meanwhile. Dropped uncalled, nothing is read.
    using reader = std::move_only_function<void(receiver)>;

    request_body() = default;
    request_body(std::string bytes) : m_bytes(std::move(bytes)) {}  // NOLINT: bodies at hand convert
    request_body(const char* bytes) : m_bytes(bytes) {}             // NOLINT: as do their literals

    /// A body the platform reads when it is taken.
    [[nodiscard]] static request_body to_read(reader read) {
        request_body body;
        body.m_read = std::move(read);
        return body;
    }

    /// Hands the body to `receive`: at once when it is at hand, otherwise once it has been read.
    void take(receiver receive) && {
        if (m_read) return std::exchange(m_read, nullptr)(std::move(receive));
        receive(std::move(m_bytes));
    }

private:
    std::string m_bytes;
    reader m_read;
};

/// One request of a custom scheme.
struct scheme_request {
    std::string webview_label;  ///< the web view that asked; empty when unknown
    std::string method;
    std::string url;
    std::vector<http_header> headers;
    request_body body;  ///< raw bytes
};

/// The answer to a scheme request. A "Content-Type" header, when present, names the body's type.
struct scheme_response {
    int status = 200;
    std::vector<http_header> headers;  ///< in the order they were added
    std::string body;                  ///< raw bytes

    /// The value of the first header called `name` (compared without regard to ASCII case),
    /// or null.
    [[nodiscard]] const std::string* header(std::string_view name) const { return find_header(headers, name); }
};

/// Answers one scheme request. Call it at most once, from any thread; the adapter delivers the
/// response on the main thread. Dropping it unanswered leaves the page's request pending.
using scheme_responder = std::move_only_function<void(scheme_response)>;

/// Serves one scheme; called on the main thread, may answer later from a worker.
using scheme_handler = std::function<void(scheme_request, scheme_responder)>;

struct scheme_options {
    /// Pages of a secure origin may use it without a mixed-content block.
    bool secure = true;
    bool cors_enabled = true;
};

// ---- The application's icon -------------------------------------------------------------------

/// The picture the desktop shows for the application's windows: its pixels, for platforms that
/// take pixels, and its icon name, for platforms that look icons up in a theme.
struct window_icon {
    std::string name;                    ///< the application's icon name
    std::span<const std::uint8_t> rgba;  ///< width * height * 4 bytes, rows top to bottom
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// ---- The host --------------------------------------------------------------------------------

using task = std::move_only_function<void()>;

/// Names a timer or a server probe while it is pending; never 0.
using pending_id = std::uint64_t;

/// A desktop platform. One per process.
class host {
public:
    virtual ~host() = default;

    /// Runs the event loop on the calling (main) thread. `on_ready` runs once, inside the loop,
    /// when the platform has finished launching. Returns the process exit status when the loop
    /// ends: after the last window is gone, or after quit().
    virtual int run(std::function<void()> on_ready) = 0;

    /// Ends the event loop; run() then returns 0. No close request reaches the windows.
    virtual void quit() = 0;

    /// Queues `task` to run on the main thread, in posting order. Callable from any thread.
    virtual void post(task work) = 0;

    /// Runs `work` once on the main thread after `delay`, unless cancel_timer is called first.
    [[nodiscard]] virtual pending_id start_timer(std::chrono::milliseconds delay, task work) = 0;
    /// Cancels a timer that has not run yet. Only ids of pending timers may be passed.
    virtual void cancel_timer(pending_id timer) = 0;

    /// Asks whether `server` (a host name or address, an IPv6 address without brackets) accepts a
    /// connection on `port`: nothing is sent, the connection is closed at once, and no answer
    /// within `timeout` counts as none. `answered` gets the result later on the main thread,
    /// unless cancel_probe is called first.
    [[nodiscard]] virtual pending_id probe_server(std::string server, std::uint16_t port, std::chrono::seconds timeout,
                                                  std::move_only_function<void(bool accepted)> answered) = 0;
    /// Cancels a probe whose answer has not come yet. Only ids of pending probes may be passed.
    virtual void cancel_probe(pending_id probe) = 0;

    /// Serves `scheme` for every web view created afterwards. Register before creating views.
    [[nodiscard]] virtual std::expected<void, support::error> register_scheme(std::string scheme,
                                                                              scheme_options options,
                                                                              scheme_handler handler) = 0;

    /// Creates a window holding one web view, shows it and starts loading the view's address.
    /// The labels are new: which labels exist is the shell's web-view registry's to keep, and a
    /// host keeps no rules about them of its own.
    [[nodiscard]] virtual std::expected<void, support::error> create_window(window_options window,
                                                                            webview_options webview,
                                                                            window_events events) = 0;

    /// Loads `url` in the web view labelled `webview`.
    [[nodiscard]] virtual std::expected<void, support::error> navigate(std::string_view webview,
                                                                       std::string_view url) = 0;

    /// Loads the web view's current address again.
    [[nodiscard]] virtual std::expected<void, support::error> reload(std::string_view webview) = 0;

    /// Shows `html`, a page of the program's own, in the web view in place of `url`: the view's
    /// address stays `url`, so that reloading the page asks for `url` again.
    [[nodiscard]] virtual std::expected<void, support::error> show_own_page(std::string_view webview,
                                                                            std::string_view html,
                                                                            std::string_view url) = 0;

    /// The address the web view shows or loads; empty when it has none (its process is gone
    /// before a load has committed).
    [[nodiscard]] virtual std::string current_url(std::string_view webview) = 0;

    /// Evaluates `script` in the main frame of the web view labelled `webview`; the result is
    /// not reported.
    [[nodiscard]] virtual std::expected<void, support::error> evaluate_script(std::string_view webview,
                                                                              std::string script) = 0;

    // Window state, by window label.
    [[nodiscard]] virtual std::expected<void, support::error> close_window(std::string_view window) = 0;
    [[nodiscard]] virtual std::expected<void, support::error> minimize_window(std::string_view window) = 0;
    [[nodiscard]] virtual std::expected<void, support::error> toggle_maximize_window(std::string_view window) = 0;
    [[nodiscard]] virtual std::expected<void, support::error> toggle_fullscreen_window(std::string_view window) = 0;

    /// Installs `menu` as the application's menu bar (inside each window where the desktop has no
    /// global menu bar).
    [[nodiscard]] virtual std::expected<void, support::error> install_menu(const menu::menu_bar& menu) = 0;

    /// Sets the icon of every window of the application, those that exist and those to come. A
    /// platform that shows no window icons ignores it.
    virtual void set_window_icon(const window_icon& icon) { static_cast<void>(icon); }

    /// Shows the platform's standard About panel.
    virtual void show_about(const menu::about_metadata& about) = 0;

    /// Hands `url`, the text of an absolute URL, to the desktop's default handler for its scheme,
    /// as exactly one argument; returns once the handler has started, never waiting for it. A text
    /// that does not begin with a URL scheme is refused, so a handler can never read it as an
    /// option. The handler starts without the variables the host set for its own rendering, and
    /// without those the host was made to withhold.
    [[nodiscard]] virtual std::expected<void, support::error> open_with_default_handler(std::string_view url) = 0;

    /// Shows `text`, a short sentence for the user, as a notice inside the window labelled
    /// `window` for a few seconds, without blocking the page or taking the focus. A new notice
    /// replaces the one shown. A platform without in-window notices ignores it.
    virtual void show_notice(std::string_view window, std::string_view text) {
        static_cast<void>(window);
        static_cast<void>(text);
    }

    /// The name the desktop shows for the running program (its installed entry's name), or empty
    /// where the desktop has none for it.
    [[nodiscard]] virtual std::string desktop_name() const = 0;

    /// How the desktop writes `combination` beside a menu item ("<Primary>q" for GTK's notation).
    [[nodiscard]] virtual std::string accelerator_text(const menu::shortcut& combination) const = 0;

    /// `source`, a text the core marked as translatable, in the session's language: the
    /// platform's catalogue of the program's texts, or `source` itself where it has none.
    [[nodiscard]] virtual std::string translate(std::string_view source) const { return std::string(source); }

    /// Checks the spelling of what the user types into pages against `languages.dictionaries`
    /// (those the desktop has no dictionary for are left out) and tells every page
    /// `languages.tags` as the user's languages. Called before the first window is made.
    virtual void set_languages(const session_languages& languages) { static_cast<void>(languages); }
};

}  // namespace ormel::host
