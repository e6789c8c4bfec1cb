// The application, its main loop, posting to it, the quit signals, and the desktop's services.
#include <glib-unix.h>

#include <algorithm>
#include <csignal>

#include "host/gtk/appearance.h"
#include "host/gtk/desktop.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/guarded.h"
#include "host/gtk/session_bus.h"
#include "support/environment.h"
#include "support/startup_trace.h"

namespace ormel::host::gtk {

namespace {

// A quit signal that came before the loop's own handlers were in place; handed to them in run().
volatile std::sig_atomic_t early_quit_signal = 0;

extern "C" void note_early_quit_signal(int signum) { early_quit_signal = signum; }

}  // namespace

void gtk_host::hold_quit_signals() noexcept {
    struct sigaction action{};
    action.sa_handler = &note_early_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // The ormel-desktop command starts the program with both signals blocked, so that one sent
    // while the libraries were loading is pending rather than fatal: it reaches the handler now.
    // Nothing the program starts later inherits the block.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    sigprocmask(SIG_UNBLOCK, &quit, nullptr);
}

gtk_host::gtk_host(std::string application_id, std::vector<std::string> withheld_variables,
                   std::vector<std::string> toolkit_arguments)
    : m_application_id(std::move(application_id)),
      m_rendering(rendering_path::choose(rendering_path::gpu_device_present(), support::process_environment)),
      m_own_variables(std::move(withheld_variables)),
      m_toolkit_arguments(std::move(toolkit_arguments)) {
    // Before GTK starts and before any thread exists: the toolkit and the web engine read these
    // variables once, and setting them later would race with other threads' getenv. The withheld
    // ones go first: every process the engine starts would inherit them, and one as large as the
    // kernel lets a process set for itself keeps such a process from starting at all.
    for (const auto& v : m_own_variables) g_unsetenv(v.c_str());
    // A bus address that leads nowhere must not stop the start, nor fill standard error.
    const auto buses = session_bus::choose(support::process_environment, &session_bus::socket_at);
    session_bus::apply(buses);
    if (buses.toolkit_accessibility) m_own_variables.emplace_back(session_bus::toolkit_accessibility_variable);
    rendering_path::apply(m_rendering);
    for (const auto& v : m_rendering.to_set) m_own_variables.emplace_back(v.name);
    m_unusable_data_folder = check_data_folders(m_application_id);
    // Before GTK starts: the web engine names its data and cache directories after the program
    // name, which GtkApplication would otherwise take from the executable's file name.
    g_set_prgname(m_application_id.c_str());
    // The engine names the sender of a notification by the application name: the installed
    // entry's, which the desktop shows for the program elsewhere. Without an entry it stays unset.
    if (const std::string name = gtk::desktop_name(m_application_id); !name.empty()) {
        g_set_application_name(name.c_str());
    }
    // One instance per session: a second launch asks this one, over the session bus, to show
    // itself, and ends with status 0 without making a window or touching the website data. With
    // no session bus every launch runs on its own.
    m_application =
        gobject_ptr<GtkApplication>::adopt(gtk_application_new(m_application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(m_application.get(), "activate", G_CALLBACK(&gtk_host::on_activate), this);
    g_signal_connect(m_application.get(), "shutdown", G_CALLBACK(&gtk_host::on_shutdown), this);
}

gtk_host::~gtk_host() {
    for (guint id : m_signal_sources) g_source_remove(id);
    if (m_application) g_signal_handlers_disconnect_by_data(m_application.get(), this);
}

int gtk_host::run(std::function<void()> on_ready) {
    m_on_ready = std::move(on_ready);
    // SIGTERM and SIGINT end the program like a quit, with status 0, instead of killing it.
    m_signal_sources.push_back(g_unix_signal_add(SIGTERM, &gtk_host::on_quit_signal, this));
    m_signal_sources.push_back(g_unix_signal_add(SIGINT, &gtk_host::on_quit_signal, this));
    // The loop's handlers now own both signals: one that came earlier is sent again, to them.
    if (const int early = early_quit_signal; early != 0) std::raise(early);
    if (hand_launch_to_running_instance()) return 0;
    support::trace::stage("application run");
    // The program's name first, as the application object expects it, then what it reads.
    std::string program = g_get_prgname() != nullptr ? g_get_prgname() : m_application_id;
    std::vector<char*> argv{program.data()};
    for (auto& argument : m_toolkit_arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status =
        g_application_run(G_APPLICATION(m_application.get()), static_cast<int>(argv.size() - 1), argv.data());
    for (guint id : m_signal_sources) g_source_remove(id);
    m_signal_sources.clear();
    return status;
}

bool gtk_host::hand_launch_to_running_instance() {
    // A launch from a desktop's launcher carries a token that lets the running window come to
    // the front (Wayland's activation token, X11's startup id). GTK 4.8 adds it to a second
    // launch's request only from an open display, and a second instance never opens one: the
    // window would ask to come forward without it, which a Wayland compositor refuses. So a
    // second launch with a token sends the request itself, the token in it as GTK reads it.
    const char* token = g_getenv("XDG_ACTIVATION_TOKEN");
    if (token == nullptr || *token == '\0') token = g_getenv("DESKTOP_STARTUP_ID");
    if (token == nullptr || *token == '\0' || !g_utf8_validate(token, -1, nullptr)) return false;
    // The shared session bus that GtkApplication goes on with; without one every launch runs
    // on its own.
    auto bus = gobject_ptr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return false;
    std::string path = "/" + m_application_id;
    std::ranges::replace(path, '.', '/');
    std::ranges::replace(path, '-', '_');
    GVariantBuilder data;
    g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&data, "{sv}", "activation-token", g_variant_new_string(token));
    g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(token));
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), m_application_id.c_str(), path.c_str(),
                                                  "org.gtk.Application", "Activate", g_variant_new("(a{sv})", &data),
                                                  nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr);
    // No running instance took it: this launch is the first, and goes on as always.
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
}

void gtk_host::quit() { g_application_quit(G_APPLICATION(m_application.get())); }

gboolean gtk_host::on_quit_signal(gpointer self) {
    static_cast<gtk_host*>(self)->quit();
    return G_SOURCE_CONTINUE;
}

void gtk_host::on_activate(GtkApplication*, gpointer self) {
    auto* host = static_cast<gtk_host*>(self);
    support::trace::stage("activate");
    // Activation comes again when a second launch (or the desktop) asks this instance to show
    // itself: the window comes to the front, through the activation token or startup id the
    // launch brought, so the window manager's focus-stealing prevention has its say. The
    // program is ready only once.
    if (host->m_ready_called) {
        guarded([host] { host->present_windows(); });
        return;
    }
    host->m_ready_called = true;
    // The core reports its own failures through its ready callback; anything else that escapes
    // ends the program rather than leaving it without a window.
    const bool ready = guarded(false, [host] {
        // The desktop's light or dark preference is followed for the whole run.
        follow_desktop_appearance(host->application(), [host](theme now) {
            host->report_appearance(now == theme::dark ? appearance::dark : appearance::light);
        });
        if (host->m_on_ready) host->m_on_ready();
        return true;
    });
    if (!ready) host->quit();
}

void gtk_host::present_windows() {
    // The most recently focused window first, as GTK keeps them; the others stay where they are.
    if (GtkWindow* window = gtk_application_get_active_window(m_application.get())) {
        gtk_window_present(window);
    } else if (GList* windows = gtk_application_get_windows(m_application.get())) {
        gtk_window_present(GTK_WINDOW(windows->data));
    }
}

void gtk_host::on_shutdown(GtkApplication*, gpointer self) {
    auto* host = static_cast<gtk_host*>(self);
    guarded([host] {
        // A quit leaves windows open; destroying them here lets their callbacks (and what those
        // hold) go before run() returns.
        std::vector<GtkWindow*> windows;
        for (const auto& e : host->m_views) {
            if (e->native_window != nullptr) windows.push_back(e->native_window);
        }
        for (GtkWindow* window : windows) gtk_window_destroy(window);
        host->m_views.clear();
    });
}

void gtk_host::post(task work) {
    bool schedule = false;
    {
        std::lock_guard lock(m_posted_lock);
        m_posted.push_back(std::move(work));
        schedule = !std::exchange(m_drain_scheduled, true);
    }
    // One idle source drains the whole queue, so tasks run in posting order.
    if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, &gtk_host::drain_posted, this, nullptr);
}

gboolean gtk_host::drain_posted(gpointer self) {
    auto* host = static_cast<gtk_host*>(self);
    std::deque<task> batch;
    {
        std::lock_guard lock(host->m_posted_lock);
        batch.swap(host->m_posted);
        host->m_drain_scheduled = false;
    }
    for (auto& work : batch) guarded([&work] { work(); });
    return G_SOURCE_REMOVE;
}

pending_id gtk_host::start_timer(std::chrono::milliseconds delay, task work) {
    // The source owns the work and drops it when it has run or is removed.
    const auto interval = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(delay.count(), 0));
    return g_timeout_add_full(
        G_PRIORITY_DEFAULT, interval,
        [](gpointer data) -> gboolean {
            guarded([data] { (*static_cast<task*>(data))(); });
            return G_SOURCE_REMOVE;
        },
        new task(std::move(work)), [](gpointer data) { delete static_cast<task*>(data); });
}

void gtk_host::cancel_timer(pending_id timer) { g_source_remove(static_cast<guint>(timer)); }

std::expected<void, support::error> gtk_host::install_menu(const menu::menu_bar& menu) {
    return install_menu_bar(*this, menu);
}

void gtk_host::show_about(const menu::about_metadata& about) { show_about_dialog(*this, about); }

std::expected<void, support::error> gtk_host::open_with_default_handler(std::string_view url) {
    // The display's launch context gives the handler an activation token of its own, so that its
    // window may come to the front as it does for a link opened from any other program.
    GdkDisplay* display = gdk_display_get_default();
    const auto launch = display != nullptr
                            ? gobject_ptr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(display))
                            : gobject_ptr<GdkAppLaunchContext>{};
    return gtk::open_with_default_handler(url, m_own_variables, launch ? G_APP_LAUNCH_CONTEXT(launch.get()) : nullptr);
}

std::string gtk_host::desktop_name() const { return gtk::desktop_name(m_application_id); }

std::string gtk_host::accelerator_text(const menu::shortcut& combination) const {
    return gtk::accelerator_text(combination);
}

view_entry* gtk_host::find_by_window(std::string_view window_label) {
    auto it = std::ranges::find_if(m_views, [&](const auto& e) { return e->window.label == window_label; });
    return it == m_views.end() ? nullptr : it->get();
}

view_entry* gtk_host::find_by_webview(std::string_view webview_label) {
    auto it = std::ranges::find_if(m_views, [&](const auto& e) { return e->webview_label == webview_label; });
    return it == m_views.end() ? nullptr : it->get();
}

view_entry* gtk_host::find_by_view(WebKitWebView* view) {
    auto it = std::ranges::find_if(m_views, [&](const auto& e) { return e->view == view; });
    return it == m_views.end() ? nullptr : it->get();
}

void gtk_host::forget(view_entry* entry) {
    std::erase_if(m_views, [&](const auto& e) { return e.get() == entry; });
}

}  // namespace ormel::host::gtk
