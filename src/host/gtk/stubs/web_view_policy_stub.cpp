// Stands in for web_view_policy.cpp until the web view's own behaviours exist: the engine's
// defaults apply.
#include "host/gtk/behaviours.h"

namespace ormel::host::gtk {

void attach_web_view_behaviours(gtk_host&, view_entry&) {}

}  // namespace ormel::host::gtk
