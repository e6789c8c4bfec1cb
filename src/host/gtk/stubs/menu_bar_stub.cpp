// Stands in for menu_bar.cpp until the menu bar exists: no menu bar, no shortcuts.
#include "host/gtk/behaviours.h"

namespace ormel::host::gtk {

std::expected<void, error> install_menu_bar(gtk_host&, const menu::menu_bar&) { return {}; }

void attach_window_behaviours(gtk_host&, view_entry&) {}

}  // namespace ormel::host::gtk
