#pragma once
// The GTK 4 + WebKitGTK 6.0 host: one GtkApplication, windows that each hold one WebKitWebView.
// The implementation is split by concern: application.cpp (application, main loop, signals, the
// desktop's services), window.cpp (native windows), web_view.cpp (web views, network session,
// scripts, the engine's decisions), web_view_behaviours.cpp (settings, responses, downloads,
// capture), page_reports.cpp (what the view says of its page), server_probe.cpp (asking a server
// whether it accepts a connection), web_view_input.cpp
// (back/forward buttons, drags), file_chooser.cpp, notice.cpp, menu_bar.cpp, about_dialog.cpp,
// appearance.cpp, uri_scheme.cpp (custom schemes), window_icon.cpp, window_reports.cpp (what a
// window tells the core while open), languages.cpp (spelling, the pages' languages, the
// program's texts).

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/gtk/gobject_ptr.h"
#include "host/gtk/rendering_path.h"
#include "host/host.h"

namespace ormel::host::gtk {

/// What a window last told the core, so that each change is reported once.
struct window_reports {
    std::optional<physical_size> inner;
    int scale = 0;
    std::optional<physical_position> position;
    GdkDisplay* x11_display = nullptr;  // set while the X11 event handler is connected
    gulong x11_events = 0;
};

/// One window with its web view, and what the core gave for them. Lives from creation until the
/// window is destroyed; the signal handlers of the window and the view point at it.
struct view_entry {
    class gtk_host* host = nullptr;
    window_options window;
    std::string webview_label;
    navigation_callback on_navigation;
    new_window_callback on_new_window;
    media_callback on_media_request;
    notification_callback on_notification_request;
    channel_message_callback on_channel_message;
    std::function<void()> on_document_started;
    std::function<void()> on_process_ended;
    std::function<void(const load_failure_report&)> on_load_failed;
    std::function<void(bool)> on_network_changed;
    std::function<void()> on_user_navigation;
    history_button_callback on_history_button;
    drag_callback on_drag;
    window_events events;
    /// The back and forward buttons held down, as a page's MouseEvent.buttons bits.
    int history_buttons_held = 0;
    /// The engine's own drop targets, taken off the view (which still refers to them): released
    /// after the view, so declared before it.
    std::vector<gobject_ptr<GtkEventController>> engine_drop_targets;
    GtkWindow* native_window = nullptr;  // owned by GTK's toplevel list
    GtkWidget* content_box = nullptr;    // the window's child that holds the view
    window_reports reports;
    WebKitWebView* view = nullptr;  // kept alive by view_ref
    /// Our own reference: the window drops the view before it reports its destruction, and the
    /// view's handlers are disconnected only then.
    gobject_ptr<WebKitWebView> view_ref;
    /// The view's own content manager, whose channel handler points at this entry.
    gobject_ptr<WebKitUserContentManager> content;
};

/// What `register_scheme` keeps for the engine's callback.
struct scheme_entry {
    class gtk_host* host = nullptr;
    std::string scheme;
    scheme_handler handler;
};

class gtk_host final : public host {
public:
    /// Chooses the rendering path for this machine and puts it into the process environment, so
    /// construct the host first thing in main, before any thread exists. `application_id` also
    /// becomes the program name before GTK starts, so that the web engine's data directories
    /// carry it. The variables named in `withheld_variables` (the program has read them already)
    /// leave the process environment, so that neither the web engine's processes nor the programs
    /// the window hands links to inherit them; those programs also start without the variables of
    /// the rendering choice. `toolkit_arguments` go to the toolkit's application object in run().
    explicit gtk_host(std::string application_id, std::vector<std::string> withheld_variables = {},
                      std::vector<std::string> toolkit_arguments = {});

    /// Makes SIGTERM and SIGINT that arrive before run() has started end the program like a quit
    /// (status 0) once it runs, instead of killing it, then unblocks both: one that was held
    /// pending until now (the ormel-desktop command starts the program with them blocked) is
    /// taken the same way. Call it before anything else: the program does so before the
    /// start-up code of the libraries it links, and before any thread exists.
    static void hold_quit_signals() noexcept;
    ~gtk_host() override;

    gtk_host(const gtk_host&) = delete;
    gtk_host& operator=(const gtk_host&) = delete;

    int run(std::function<void()> on_ready) override;
    void quit() override;
    void post(task work) override;
    std::expected<void, support::error> register_scheme(std::string scheme, scheme_options options,
                                                        scheme_handler handler) override;
    std::expected<void, support::error> create_window(window_options window, webview_options webview,
                                                      window_events events) override;
    std::expected<void, support::error> navigate(std::string_view webview, std::string_view url) override;
    std::expected<void, support::error> evaluate_script(std::string_view webview, std::string script) override;
    std::expected<void, support::error> reload(std::string_view webview) override;
    std::expected<void, support::error> show_own_page(std::string_view webview, std::string_view html,
                                                      std::string_view url) override;
    [[nodiscard]] std::string current_url(std::string_view webview) override;
    pending_id start_timer(std::chrono::milliseconds delay, task work) override;
    void cancel_timer(pending_id timer) override;
    pending_id probe_server(std::string server, std::uint16_t port, std::chrono::seconds timeout,
                            std::move_only_function<void(bool accepted)> answered) override;
    void cancel_probe(pending_id probe) override;
    std::expected<void, support::error> close_window(std::string_view window) override;
    std::expected<void, support::error> minimize_window(std::string_view window) override;
    std::expected<void, support::error> toggle_maximize_window(std::string_view window) override;
    std::expected<void, support::error> toggle_fullscreen_window(std::string_view window) override;
    std::expected<void, support::error> install_menu(const menu::menu_bar& menu) override;
    void show_about(const menu::about_metadata& about) override;
    void set_window_icon(const window_icon& icon) override;
    std::expected<void, support::error> open_with_default_handler(std::string_view url) override;
    void show_notice(std::string_view window, std::string_view text) override;
    [[nodiscard]] std::string desktop_name() const override;
    [[nodiscard]] std::string accelerator_text(const menu::shortcut& combination) const override;
    [[nodiscard]] std::string translate(std::string_view source) const override;
    void set_languages(const session_languages& languages) override;

    // For the adapter's own files (menu bar, web-view behaviours).
    [[nodiscard]] GtkApplication* application() const { return m_application.get(); }
    [[nodiscard]] const std::string& application_id() const { return m_application_id; }
    [[nodiscard]] rendering_path::acceleration web_view_acceleration() const {
        return m_rendering.web_view_acceleration;
    }
    /// The network session every web view shares; made with the first view.
    [[nodiscard]] WebKitNetworkSession* network_session();
    /// The program's own web context, which every web view and custom scheme shares; made on
    /// first use.
    [[nodiscard]] WebKitWebContext* web_context();
    /// Turns spell checking on in the session's languages, once; called when the loop is idle
    /// after a view's first page has loaded and been drawn.
    void start_spell_checking();
    [[nodiscard]] view_entry* find_by_window(std::string_view window_label);
    [[nodiscard]] view_entry* find_by_webview(std::string_view webview_label);
    [[nodiscard]] view_entry* find_by_view(WebKitWebView* view);

    /// Called by window.cpp when a window is gone: forgets its entry.
    void forget(view_entry* entry);
    /// Tells every open window that the desktop's appearance is now `now`.
    void report_appearance(appearance now);

private:
    /// Brings the program's window to the front when it is asked to show itself again.
    void present_windows();
    /// As a second launch that a launcher gave a token: asks the running instance to show
    /// itself, with the token; false where the launch goes on as usual.
    bool hand_launch_to_running_instance();
    static void on_activate(GtkApplication* app, gpointer self);
    static void on_shutdown(GtkApplication* app, gpointer self);
    static gboolean on_quit_signal(gpointer self);
    static gboolean drain_posted(gpointer self);
    static void finish_probe(GObject* client, GAsyncResult* result, gpointer data);
    /// languages.cpp: tells the web context the session's languages, once both exist.
    void tell_page_languages();

    std::string m_application_id;
    rendering_path::choice m_rendering;
    // The variables withheld from programs the window hands links to: those the program was told
    // to withhold and those the rendering choice set, so that a handler starts as it would from
    // the desktop.
    std::vector<std::string> m_own_variables;
    std::vector<std::string> m_toolkit_arguments;
    gobject_ptr<GtkApplication> m_application;
    gobject_ptr<WebKitWebContext> m_context;
    // The languages pages are told, and the session's dictionaries until spell checking starts.
    std::optional<std::vector<std::string>> m_page_languages;
    std::optional<std::vector<std::string>> m_spelling_dictionaries;
    gobject_ptr<WebKitNetworkSession> m_session;
    // The website data folder that cannot be used, with the reason: the session is ephemeral.
    std::optional<std::string> m_unusable_data_folder;
    std::function<void()> m_on_ready;
    bool m_ready_called = false;
    std::vector<guint> m_signal_sources;

    // The server probes under way, by id, each with its way to be cancelled; declared before the
    // views, whose recovery cancels its probe as it ends.
    std::map<pending_id, gobject_ptr<GCancellable>> m_probes;
    pending_id m_last_probe = 0;
    gobject_ptr<GSocketClient> m_probe_client;

    std::vector<std::unique_ptr<view_entry>> m_views;
    std::vector<std::unique_ptr<scheme_entry>> m_schemes;

    // Tasks posted from any thread, run on the main thread in posting order.
    std::mutex m_posted_lock;
    std::deque<task> m_posted;
    bool m_drain_scheduled = false;
};

// ---- What the adapter's files give each other ------------------------------------------------

/// window.cpp: makes the native window of `entry`, puts `view` in it and sizes it (content area
/// = the view).
[[nodiscard]] std::expected<void, support::error> make_window(view_entry& entry, WebKitWebView* view);

/// window_reports.cpp: the window's child, whose only child is `child` (`entry`'s view, or the
/// layer that holds it; put in it here): it gives `child` its whole area and reports each new
/// size of the view to the resize callback.
[[nodiscard]] GtkWidget* make_content_box(view_entry& entry, GtkWidget* child);
/// window_reports.cpp: connects what the window tells the core (focus, scale, position where
/// the platform says it) to `entry`'s callbacks. Called once the native window exists.
void attach_window_reports(view_entry& entry);
/// window_reports.cpp: stops every report of `entry`, before the entry goes.
void detach_window_reports(view_entry& entry);

/// web_view.cpp: the website data and cache folders of `application_id`, made when missing and
/// tried for writing; the first that cannot be used, with the reason, or nothing. Drops an
/// XDG_DATA_HOME or XDG_CACHE_HOME that names no usable folder from the environment, so call it
/// before any thread exists and before GLib reads the user's folders.
[[nodiscard]] std::optional<std::string> check_data_folders(std::string_view application_id);
/// web_view.cpp: makes the web view of `entry` (not yet loading), with the native channel when
/// `entry` has a channel callback, then `scripts` in order.
[[nodiscard]] std::expected<WebKitWebView*, support::error> make_web_view(view_entry& entry,
                                                                          const std::vector<user_script>& scripts);
/// web_view.cpp: connects the navigation and new-window decisions of `entry`'s view to its
/// handlers.
void attach_policy(view_entry& entry);

/// web_view_behaviours.cpp: the web context every web view and custom scheme shares: the
/// program's own, with the web processes' memory-pressure settings (construct-only), so that
/// what is set on it holds for the program's views alone.
[[nodiscard]] gobject_ptr<WebKitWebContext> make_web_context();
/// web_view_behaviours.cpp: the engine settings every web view is made with.
[[nodiscard]] gobject_ptr<WebKitSettings> make_web_view_settings();
/// web_view_behaviours.cpp: the website policies every web view is made with (construct-only).
[[nodiscard]] gobject_ptr<WebKitWebsitePolicies> make_website_policies();
/// web_view_behaviours.cpp: the web view's own behaviours (responses, downloads, capture
/// permission, what the view reports of its page). Called once the view exists, before it loads anything. Every
/// handler is connected with the view's entry as its data, so that the window's
/// disconnect-by-data removes it with the others.
void attach_web_view_behaviours(gtk_host& host, view_entry& entry);

/// languages.cpp: starts spell checking once `entry`'s view has finished loading its first page.
void attach_spell_checking(view_entry& entry);

/// desktop_notifications.cpp: sends a page's `notification` to the desktop's notification
/// service, and hands the desktop's click on it and its closing to the engine. False when the
/// program has no session bus: the engine's own sending is left to try.
[[nodiscard]] bool show_on_desktop(WebKitNotification* notification);

/// notice.cpp: puts `view` in the layer that carries the window's notices above it, and returns
/// that layer, which takes the view's place in the window.
[[nodiscard]] GtkWidget* wrap_for_notices(GtkWidget* view);
/// page_reports.cpp: reports to `entry`'s callbacks what its view says of its page: the web
/// process's end, a main-frame load that failed for a reason of the network's, each committed
/// document, and the desktop's network coming or going.
void attach_page_reports(view_entry& entry);
/// page_reports.cpp: stops the reports that are not the view's own signals, before the entry goes.
void detach_page_reports(view_entry& entry);
/// page_reports.cpp: the user asked for a page (a navigation with a user gesture, a reload).
void report_user_navigation(view_entry& entry);
/// web_view_input.cpp: what the shell takes from the view's input before the engine: the back
/// and forward buttons when `entry` has their callback, every drag when it has a drag callback.
void attach_web_view_input(view_entry& entry);

/// file_chooser.cpp: file inputs open the desktop's file dialog, modal over the window.
void attach_file_chooser(view_entry& entry);

/// menu_bar.cpp: makes `menu` the application's menu bar.
[[nodiscard]] std::expected<void, support::error> install_menu_bar(gtk_host& host, const menu::menu_bar& menu);
/// menu_bar.cpp: what each new window gets besides its web view (the menu bar inside it, the
/// keyboard shortcuts). Called before the window is shown.
void attach_window_behaviours(gtk_host& host, view_entry& entry);

/// menu_bar.cpp: gives `window`, a panel of the program's that is not an application window, the
/// menu's application shortcuts (Quit, Hide), after the panel's own keys.
void attach_application_shortcuts(gtk_host& host, GtkWindow* window);

/// about_dialog.cpp: shows the standard About panel over the active window.
void show_about_dialog(gtk_host& host, const menu::about_metadata& about);

}  // namespace ormel::host::gtk
