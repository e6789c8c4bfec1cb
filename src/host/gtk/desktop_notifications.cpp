// A page's notifications on the desktop's notification service (org.freedesktop.Notifications),
// sent by the program itself. The engine's own sending first asks the service for its
// capabilities and gives it some 20 ms to answer; a busier desktop, or a service the bus starts
// on demand, answers later, and the engine then drops the notification without a word.
#include <gdk/wayland/gdkwayland.h>

#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace ormel::host::gtk {
namespace {

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";
constexpr const char* service_interface = "org.freedesktop.Notifications";
// The desktop's answer, a notification's number, is known once its Notify call returns.
constexpr std::uint32_t not_yet_numbered = 0;

// What the program knows of each notification it sent: the desktop's number for it, and
// whether the page withdrew it before that number came.
struct sent_notification {
    std::uint32_t number = not_yet_numbered;
    bool withdrawn_early = false;
};

constexpr const char* sent_key = "ormel-desktop-notification";

// The engine's text, or none.
const char* text_of(const char* text) { return text != nullptr ? text : ""; }

sent_notification& sent_of(WebKitNotification* notification) {
    return *static_cast<sent_notification*>(g_object_get_data(G_OBJECT(notification), sent_key));
}

// The notifications on the desktop, by their number, each held until the desktop or the page
// closes it (so that a click still finds it), and the number showing each tag: a notification
// with the tag of one on the desktop takes its place there.
struct desktop_state {
    gobject_ptr<GDBusConnection> bus;
    std::map<std::uint32_t, gobject_ptr<WebKitNotification>> showing;
    std::map<std::string, std::uint32_t> number_of_tag;
    // The token the desktop gave with a click, by the notification's number, until the click.
    std::map<std::uint32_t, std::string> token_of;
};

void forget(desktop_state& state, std::uint32_t number) {
    state.showing.erase(number);
    state.token_of.erase(number);
    std::erase_if(state.number_of_tag, [number](const auto& entry) { return entry.second == number; });
}

void withdraw(desktop_state& state, std::uint32_t number) {
    forget(state, number);
    g_dbus_connection_call(state.bus.get(), service_name, service_path, service_interface, "CloseNotification",
                           g_variant_new("(u)", number), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
}

// A Wayland compositor lets a window come forward only with a token from what the user acted
// on: the desktop's, given with the click just before it, goes with the window's next request.
void hand_token_to_display(const std::string& token) {
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) {
        gdk_wayland_display_set_startup_notification_id(display, token.c_str());
    }
}

// The desktop's signals: the token that comes with a click, a click on a notification's default
// action, and its closing.
void on_desktop_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                       GVariant* parameters, gpointer data) {
    guarded([&] {
        auto& state = *static_cast<desktop_state*>(data);
        std::uint32_t number = 0;
        if (g_strcmp0(signal, "ActivationToken") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            const char* token = nullptr;
            g_variant_get(parameters, "(u&s)", &number, &token);
            if (state.showing.contains(number)) state.token_of[number] = token;
        } else if (g_strcmp0(signal, "ActionInvoked") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            const char* action = nullptr;
            g_variant_get(parameters, "(u&s)", &number, &action);
            const auto found = state.showing.find(number);
            if (found != state.showing.end() && g_strcmp0(action, "default") == 0) {
                if (const auto token = state.token_of.extract(number)) hand_token_to_display(token.mapped());
                const gobject_ptr<WebKitNotification> clicked = found->second;
                webkit_notification_clicked(clicked.get());
            }
        } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            std::uint32_t reason = 0;
            g_variant_get(parameters, "(uu)", &number, &reason);
            const auto found = state.showing.find(number);
            if (found == state.showing.end()) return;
            const gobject_ptr<WebKitNotification> closed = found->second;
            // Forgotten first: the page hears of the closing, and has nothing left to withdraw.
            forget(state, number);
            webkit_notification_close(closed.get());
        }
    });
}

desktop_state* connect_to_desktop() {
    GApplication* application = g_application_get_default();
    GDBusConnection* bus = application != nullptr ? g_application_get_dbus_connection(application) : nullptr;
    if (bus == nullptr) return nullptr;
    // Lives as long as the program: the bus's subscription refers to it until the very end.
    auto* state = new desktop_state{
        .bus = gobject_ptr<GDBusConnection>::ref(bus), .showing = {}, .number_of_tag = {}, .token_of = {}};
    g_dbus_connection_signal_subscribe(bus, service_name, service_interface, nullptr, service_path, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, &on_desktop_signal, state, nullptr);
    return state;
}

desktop_state* desktop() {
    static desktop_state* const state = connect_to_desktop();
    return state;
}

struct tag_withdrawal {
    desktop_state* state = nullptr;
    std::uint32_t number = 0;
};

// Unless a notification with the same tag took the number meanwhile.
gboolean withdraw_unless_replaced(gpointer data) {
    guarded([&] {
        const auto& withdrawal = *static_cast<const tag_withdrawal*>(data);
        desktop_state& state = *withdrawal.state;
        const bool a_tag_still_names_it = std::ranges::any_of(
            state.number_of_tag, [&](const auto& entry) { return entry.second == withdrawal.number; });
        if (a_tag_still_names_it && !state.showing.contains(withdrawal.number)) withdraw(state, withdrawal.number);
    });
    return G_SOURCE_REMOVE;
}

// The page withdrew the notification (close()), or the engine did, as a notification with the
// same tag comes to take its place: only the notification that shows a number withdraws it. The
// engine closes the old one just before it shows the new one, so a tagged notification leaves
// the desktop only once the program has handled what came with its closing, and stays there, as
// the new one, when that was a notification with its tag.
void on_page_closed(WebKitNotification* notification, gpointer data) {
    guarded([&] {
        auto& state = *static_cast<desktop_state*>(data);
        sent_notification& sent = sent_of(notification);
        if (sent.number == not_yet_numbered) {
            sent.withdrawn_early = true;
            return;
        }
        const auto found = state.showing.find(sent.number);
        if (found == state.showing.end() || found->second.get() != notification) return;
        if (*text_of(webkit_notification_get_tag(notification)) == '\0') {
            withdraw(state, sent.number);
            return;
        }
        state.showing.erase(found);
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &withdraw_unless_replaced,
                        new tag_withdrawal{.state = &state, .number = sent.number},
                        [](gpointer p) { delete static_cast<tag_withdrawal*>(p); });
    });
}

struct pending_notify {
    desktop_state* state = nullptr;
    gobject_ptr<WebKitNotification> notification;
    std::string tag;
};

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<pending_notify> pending(static_cast<pending_notify*>(data));
    guarded([&] {
        GError* failure = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
        if (answer == nullptr) {
            std::fprintf(stderr, "ormel-desktop: the desktop did not show a notification: %s\n", failure->message);
            g_error_free(failure);
            return;
        }
        std::uint32_t number = 0;
        g_variant_get(answer, "(u)", &number);
        g_variant_unref(answer);
        desktop_state& state = *pending->state;
        sent_notification& sent = sent_of(pending->notification.get());
        // A desktop may show a replacement under a new number: the one it took over is not its.
        if (sent.number != not_yet_numbered && sent.number != number) {
            const auto taken = state.showing.find(sent.number);
            if (taken != state.showing.end() && taken->second.get() == pending->notification.get()) {
                state.showing.erase(taken);
            }
        }
        sent.number = number;
        state.showing.insert_or_assign(number, pending->notification);
        if (!pending->tag.empty()) state.number_of_tag.insert_or_assign(pending->tag, number);
        if (sent.withdrawn_early) withdraw(state, number);
    });
}

}  // namespace

bool show_on_desktop(WebKitNotification* notification) {
    desktop_state* state = desktop();
    if (state == nullptr) return false;
    g_object_set_data_full(G_OBJECT(notification), sent_key, new sent_notification{},
                           [](gpointer p) { delete static_cast<sent_notification*>(p); });
    g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed), state);

    std::string tag = text_of(webkit_notification_get_tag(notification));
    std::uint32_t replaces = 0;
    if (const auto shown = state->number_of_tag.find(tag); !tag.empty() && shown != state->number_of_tag.end()) {
        // Its number is this notification's from now on: the one it replaces, closed by the
        // engine meanwhile, withdraws nothing.
        replaces = shown->second;
        sent_of(notification).number = replaces;
        state->showing.insert_or_assign(replaces, gobject_ptr<WebKitNotification>::ref(notification));
    }
    // The desktop names the sender by the application's name (the installed entry's, else the
    // program's id) and finds its entry, and so its icon, by the id.
    const char* id = text_of(g_get_prgname());
    const char* actions[] = {"default", "Acknowledge", nullptr};
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(id));
    GVariant* call =
        g_variant_new("(susss^as@a{sv}i)", text_of(g_get_application_name()), replaces, id,
                      text_of(webkit_notification_get_title(notification)),
                      text_of(webkit_notification_get_body(notification)), actions, g_variant_builder_end(&hints), -1);
    auto* pending = new pending_notify{
        .state = state, .notification = gobject_ptr<WebKitNotification>::ref(notification), .tag = std::move(tag)};
    g_dbus_connection_call(state->bus.get(), service_name, service_path, service_interface, "Notify", call,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &on_notified, pending);
    return true;
}

}  // namespace ormel::host::gtk
