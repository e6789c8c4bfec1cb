// Stands in for about_dialog.cpp until the About panel exists.
#include "host/gtk/behaviours.h"

namespace ormel::host::gtk {

void show_about_dialog(gtk_host&, const menu::about_metadata&) {}

}  // namespace ormel::host::gtk
