#pragma once
// Following the desktop's light or dark appearance while the program runs.

#include <gtk/gtk.h>

#include <functional>

namespace ormel::host::gtk {

enum class theme { light, dark };

/// Called with the new appearance each time it changes (not for the appearance at start).
using theme_listener = std::function<void(theme)>;

/// Makes the application follow the desktop's colour-scheme preference from now on: the
/// desktop settings portal's "color-scheme" where a portal answers, GTK's own theme settings
/// (XSETTINGS, settings.ini) otherwise. GTK's widgets and the web views' prefers-color-scheme
/// follow; `listener` hears of every change. Call once the application has started (GTK needs
/// its display); the following ends with the application.
void follow_desktop_appearance(GtkApplication* app, theme_listener listener);

/// The appearance GTK currently draws with.
[[nodiscard]] theme current_theme();

}  // namespace ormel::host::gtk
