// The application, its main loop, posting to it, and the quit signals.
#include <glib-unix.h>

#include <algorithm>
#include <csignal>

#include "host/gtk/appearance.h"
#include "host/gtk/behaviours.h"
#include "host/gtk/gtk_host.h"
#include "shell/startup_trace.h"

namespace ormel::host::gtk {

gtk_host::gtk_host(std::string application_id, rendering_path::acceleration acceleration)
    : m_application_id(std::move(application_id)), m_acceleration(acceleration) {
    // Before GTK starts: the web engine names its data and cache directories after the program
    // name, which GtkApplication would otherwise take from the executable's file name.
    g_set_prgname(m_application_id.c_str());
    // No single-instance rule: a second launch opens a second, independent window.
    m_application = gobject_ptr<GtkApplication>::adopt(
        gtk_application_new(m_application_id.c_str(), G_APPLICATION_NON_UNIQUE));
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
    shell::trace::stage("application run");
    const int status = g_application_run(G_APPLICATION(m_application.get()), 0, nullptr);
    for (guint id : m_signal_sources) g_source_remove(id);
    m_signal_sources.clear();
    return status;
}

void gtk_host::quit() {
    g_application_quit(G_APPLICATION(m_application.get()));
}

gboolean gtk_host::on_quit_signal(gpointer self) {
    static_cast<gtk_host*>(self)->quit();
    return G_SOURCE_CONTINUE;
}

void gtk_host::on_activate(GtkApplication*, gpointer self) {
    auto* host = static_cast<gtk_host*>(self);
    shell::trace::stage("activate");
    // Activation comes again when the desktop asks an already running instance to show itself;
    // the program is ready only once.
    if (host->m_ready_called) return;
    host->m_ready_called = true;
    // The desktop's light or dark preference is followed for the whole run. The listener is where
    // a change becomes the windows' theme-changed event once the shell reports window events.
    follow_desktop_appearance(host->application(), {});
    if (!host->m_on_ready) return;
    try {
        host->m_on_ready();
    } catch (...) {
        // The core reports its own failures through its ready callback; nothing may unwind
        // into GLib.
        host->quit();
    }
}

void gtk_host::on_shutdown(GtkApplication*, gpointer self) {
    auto* host = static_cast<gtk_host*>(self);
    // A quit leaves windows open; destroying them here lets their callbacks (and what those
    // hold) go before run() returns.
    std::vector<GtkWindow*> windows;
    for (const auto& e : host->m_views) {
        if (e->native_window != nullptr) windows.push_back(e->native_window);
    }
    for (GtkWindow* window : windows) gtk_window_destroy(window);
    host->m_views.clear();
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
    for (auto& work : batch) {
        try {
            work();
        } catch (...) {
            // A posted task has nobody to report to; the loop goes on.
        }
    }
    return G_SOURCE_REMOVE;
}

std::expected<void, error> gtk_host::install_menu(const menu::menu_bar& menu) {
    return install_menu_bar(*this, menu);
}

void gtk_host::show_about(const menu::about_metadata& about) {
    show_about_dialog(*this, about);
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
