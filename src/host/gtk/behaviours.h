#pragma once
// Behaviours that other files of the adapter add to the application, its windows and its web
// views. Each hook is defined in the file named beside it.

#include <expected>

#include "host/gtk/gtk_host.h"
#include "host/host.h"
#include "menu/menu.h"

namespace ormel::host::gtk {

/// menu_bar.cpp: makes `menu` the application's menu bar.
[[nodiscard]] std::expected<void, error> install_menu_bar(gtk_host& host, const menu::menu_bar& menu);

/// menu_bar.cpp: what each new window gets besides its web view (the menu bar inside it, the
/// keyboard shortcuts). Called before the window is shown.
void attach_window_behaviours(gtk_host& host, view_entry& entry);

/// about_dialog.cpp: shows the standard About panel over the active window.
void show_about_dialog(gtk_host& host, const menu::about_metadata& about);

/// web_view_settings.cpp: the engine settings every web view is made with.
[[nodiscard]] gobject_ptr<WebKitSettings> make_web_view_settings();
/// web_view_settings.cpp: the website policies every web view is made with (construct-only).
[[nodiscard]] gobject_ptr<WebKitWebsitePolicies> make_website_policies();

/// web_view_policy.cpp: the web view's own behaviours (settings, responses, downloads, dialogs,
/// permissions, file chooser, drags, crash recovery). Called once the view exists, before it
/// loads anything.
void attach_web_view_behaviours(gtk_host& host, view_entry& entry);

}  // namespace ormel::host::gtk
