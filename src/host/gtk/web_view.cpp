// Web views: the shared network session, creation with the view's scripts, loading, script
// evaluation, and the engine's navigation and new-window decisions translated into the core's
// requests and the core's answers back (response decisions belong to web_view_behaviours.cpp).
#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "host/gtk/channel_scripts.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"
#include "support/startup_trace.h"

namespace ormel::host::gtk {

namespace {

#ifdef ORMEL_STARTUP_TRACE
// The first frame the window draws after the page has committed: the closest the toolkit comes
// to the page's first paint.
void on_frame_after_commit(GdkFrameClock* clock, gpointer) {
    support::trace::stage("first frame after commit");
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&on_frame_after_commit), nullptr);
}

gboolean on_first_decision(WebKitWebView* view, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer) {
    support::trace::stage("first policy decision");
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_first_decision), nullptr);
    return FALSE;  // the view's own policy decides
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    switch (event) {
        case WEBKIT_LOAD_STARTED: support::trace::stage("load started"); break;
        case WEBKIT_LOAD_REDIRECTED: support::trace::stage("load redirected"); break;
        case WEBKIT_LOAD_COMMITTED:
            support::trace::stage("load committed");
            if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view))) {
                g_signal_connect(clock, "after-paint", G_CALLBACK(on_frame_after_commit), nullptr);
            }
            break;
        case WEBKIT_LOAD_FINISHED: support::trace::stage("load finished"); break;
    }
}
#endif

}  // namespace

namespace {

using glib_text = std::unique_ptr<gchar, decltype(&g_free)>;

// Why `folder` cannot hold website data (it cannot be made, or nothing can be written in it),
// or nothing when it can.
[[nodiscard]] std::optional<std::string> unusable_folder_reason(const char* folder) {
    if (g_mkdir_with_parents(folder, 0700) != 0) return std::string(g_strerror(errno));
    if (g_file_test(folder, G_FILE_TEST_IS_DIR) == FALSE) return std::string(g_strerror(ENOTDIR));
    const glib_text probe(g_build_filename(folder, ".ormel-write-check-XXXXXX", nullptr), &g_free);
    const int fd = g_mkstemp_full(probe.get(), O_RDWR, 0600);
    if (fd < 0) return std::string(g_strerror(errno));
    close(fd);
    g_unlink(probe.get());
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_data_folders(std::string_view application_id) {
    const std::string id(application_id);
    std::optional<std::string> problem;
    // The engine's sandbox binds folders below these into the page's process and cannot start
    // when one of them names something that is no folder: such a variable is dropped for this
    // run (the session keeps nothing anyway).
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        const auto reason = unusable_folder_reason(value);
        if (!reason) continue;
        if (!problem) {
            const glib_text folder(g_build_filename(value, id.c_str(), nullptr), &g_free);
            problem = std::string(folder.get()) + " (" + *reason + ")";
        }
        unsetenv(variable);
    }
    if (problem) return problem;
    for (const char* base : {g_get_user_data_dir(), g_get_user_cache_dir()}) {
        const glib_text folder(g_build_filename(base, id.c_str(), nullptr), &g_free);
        if (const auto reason = unusable_folder_reason(folder.get())) {
            return std::string(folder.get()) + " (" + *reason + ")";
        }
    }
    return std::nullopt;
}

WebKitWebContext* gtk_host::web_context() {
    if (!m_context) {
        m_context = make_web_context();
        tell_page_languages();
    }
    return m_context.get();
}

WebKitNetworkSession* gtk_host::network_session() {
    if (m_session) return m_session.get();
    if (m_unusable_data_folder) {
        // The page still shows; only this launch's website data is lost when it ends.
        std::fprintf(stderr, "ormel-desktop: cannot use the folder %s; this session keeps no website data\n",
                     m_unusable_data_folder->c_str());
        m_session = gobject_ptr<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
        return m_session.get();
    }
    // The application's own persistent store, named after the application id:
    // $XDG_DATA_HOME/<id> and $XDG_CACHE_HOME/<id>. Cookies need a file of their own to survive a
    // restart.
    const glib_text data_dir(g_build_filename(g_get_user_data_dir(), m_application_id.c_str(), nullptr), &g_free);
    const glib_text cache_dir(g_build_filename(g_get_user_cache_dir(), m_application_id.c_str(), nullptr), &g_free);
    m_session = gobject_ptr<WebKitNetworkSession>::adopt(webkit_network_session_new(data_dir.get(), cache_dir.get()));
    const glib_text cookie_file(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr), &g_free);
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(m_session.get()),
                                                 cookie_file.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return m_session.get();
}

namespace {

// The script world of the channel's relay. Page scripts of every frame see the native handler
// when it lives in the page's world, and messages do not say which frame sent them; here only
// the relay, injected into the top frame, can reach it.
constexpr const char* channel_world = "ormel-shell-channel";
constexpr const char* channel_handler = "ipc";

// The relay posts [address of the top document, message text].
void on_channel_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    guarded([&] {
        if (!jsc_value_is_array(value)) return;
        const auto address = gobject_ptr<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, 0));
        const auto text = gobject_ptr<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, 1));
        if (!jsc_value_is_string(address.get()) || !jsc_value_is_string(text.get())) return;
        const std::unique_ptr<char, decltype(&g_free)> address_text(jsc_value_to_string(address.get()), &g_free);
        const std::unique_ptr<char, decltype(&g_free)> message(jsc_value_to_string(text.get()), &g_free);
        if (!address_text || !message || !entry->on_channel_message) return;
        entry->on_channel_message(channel_message{.text = message.get(), .sender_url = address_text.get()});
    });
}

void add_script(WebKitUserContentManager* content, std::string_view source, bool main_frame_only, const char* world) {
    const std::string text(source);
    const auto frames = main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                     nullptr)
            : webkit_user_script_new_for_world(text.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// The relay first, in its own world, then the page global `ipc` that hands messages to it.
void attach_channel(view_entry& entry, WebKitUserContentManager* content) {
    g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_channel_message), &entry);
    webkit_user_content_manager_register_script_message_handler(content, channel_handler, channel_world);
    add_script(content, scripts::channel_relay, true, channel_world);
    add_script(content, scripts::channel, true, nullptr);
}

}  // namespace

std::expected<WebKitWebView*, support::error> make_web_view(view_entry& entry,
                                                            const std::vector<user_script>& scripts) {
    // One content manager per view: script messages do not say which view sent them.
    entry.content = gobject_ptr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const auto& content = entry.content;
    if (entry.on_channel_message) attach_channel(entry, content.get());
    add_script(content.get(), scripts::history_keys, true, channel_world);
    for (const auto& s : scripts) add_script(content.get(), s.source, s.main_frame_only, nullptr);
    WebKitNetworkSession* session = entry.host->network_session();
    support::trace::stage("network session ready");
    auto settings = make_web_view_settings();
    if (entry.host->web_view_acceleration() == rendering_path::acceleration::never) {
        webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    auto policies = make_website_policies();
    GObject* view =
        static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", entry.host->web_context(),
                                           "network-session", session, "user-content-manager", content.get(),
                                           "settings", settings.get(), "website-policies", policies.get(), nullptr));
    if (view == nullptr) return std::unexpected(support::error{"the web view could not be created"});
    support::trace::stage("web view created");
#ifdef ORMEL_STARTUP_TRACE
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_first_decision), nullptr);
#endif
    return WEBKIT_WEB_VIEW(view);
}

std::expected<void, support::error> gtk_host::navigate(std::string_view webview, std::string_view url) {
    view_entry* entry = find_by_webview(webview);
    if (entry == nullptr) return std::unexpected(support::error{"webview `" + std::string(webview) + "` not found"});
    webkit_web_view_load_uri(entry->view, std::string(url).c_str());
    return {};
}

std::expected<void, support::error> gtk_host::reload(std::string_view webview) {
    view_entry* entry = find_by_webview(webview);
    if (entry == nullptr) return std::unexpected(support::error{"webview `" + std::string(webview) + "` not found"});
    webkit_web_view_reload(entry->view);
    return {};
}

std::expected<void, support::error> gtk_host::show_own_page(std::string_view webview, std::string_view html,
                                                            std::string_view url) {
    view_entry* entry = find_by_webview(webview);
    if (entry == nullptr) return std::unexpected(support::error{"webview `" + std::string(webview) + "` not found"});
    webkit_web_view_load_alternate_html(entry->view, std::string(html).c_str(), std::string(url).c_str(), nullptr);
    return {};
}

std::string gtk_host::current_url(std::string_view webview) {
    view_entry* entry = find_by_webview(webview);
    const char* uri = entry != nullptr ? webkit_web_view_get_uri(entry->view) : nullptr;
    return uri != nullptr ? uri : "";
}

std::expected<void, support::error> gtk_host::evaluate_script(std::string_view webview, std::string script) {
    view_entry* entry = find_by_webview(webview);
    if (entry == nullptr) return std::unexpected(support::error{"webview `" + std::string(webview) + "` not found"});
    webkit_web_view_evaluate_javascript(entry->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return {};
}

// ---- Navigation and new-window decisions ------------------------------------------------------

namespace {

navigation_request to_request(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    return navigation_request{
        .url = uri != nullptr ? uri : "",
        // WebKitGTK 6.0 does not say whether a navigation will be a download: downloads are
        // caught when the network session starts them.
        .is_download = false,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
    };
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // Let it through: the engine then emits "create", where the new-window handler decides
        // for this request and for window.open alike.
        return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (webkit_navigation_action_is_user_gesture(action) != FALSE) guarded([&] { report_user_navigation(*entry); });
    const auto answer = guarded(navigation_decision::cancel, [&] {
        return entry->on_navigation ? entry->on_navigation(to_request(action)) : navigation_decision::allow;
    });
    if (answer == navigation_decision::allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* entry = static_cast<view_entry*>(data);
    if (!entry->on_new_window) return nullptr;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    new_window_request r{
        .url = uri != nullptr ? uri : "",
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
    };
    guarded([&] { static_cast<void>(entry->on_new_window(r)); });
    // Whatever the answer, no second window is opened: nothing in the program asks for one.
    return nullptr;
}

}  // namespace

void attach_policy(view_entry& entry) {
    g_signal_connect(entry.view, "decide-policy", G_CALLBACK(on_decide_policy), &entry);
    g_signal_connect(entry.view, "create", G_CALLBACK(on_create), &entry);
}

}  // namespace ormel::host::gtk
