#pragma once
// What the adapter asks of the desktop beyond the toolkit: its default handlers, the name it
// shows for the program, and its accelerator notation. GLib/GIO only: usable without a display.

#include <gio/gio.h>

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "menu/menu.h"
#include "support/error.h"

namespace ormel::host::gtk {

/// Opens `target`, the text of an absolute URL, with the desktop's default handler for its
/// scheme, passed unchanged as one argument. Returns once the handler has been started, never
/// waiting for it to finish. A text that does not begin with a URL scheme is refused, so that the
/// handler can never read it as an option. Where no handler is set up for the scheme the error
/// says so in the user's words ("No application is set up to open mailto: links"); any other
/// failure names the address and the system's reason.
///
/// `withheld` names variables of this process that the handler does not inherit: the program's
/// choices for its own rendering are no business of the user's browser or mail client. Nor is the
/// activation token this process was launched with: the handler gets the token `launch` makes
/// for it (the display's launch context, so that its window may come to the front), or none.
[[nodiscard]] std::expected<void, support::error> open_with_default_handler(std::string_view target,
                                                                            std::span<const std::string> withheld = {},
                                                                            GAppLaunchContext* launch = nullptr);

/// The name the desktop shows for the running program: the name set for the application in
/// GLib when one was set, else the Name of its installed desktop entry `<application_id>.desktop`,
/// else empty (an uninstalled build has no name of its own on the desktop).
[[nodiscard]] std::string desktop_name(std::string_view application_id);

/// `combination` in GTK's accelerator notation ("<Primary><Shift>z", "F11").
[[nodiscard]] std::string accelerator_text(const menu::shortcut& combination);

}  // namespace ormel::host::gtk
