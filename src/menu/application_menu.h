// The default menu of the running application, from its manifest and the desktop's name for it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "manifest/manifest.h"
#include "menu/default_menu.h"
#include "menu/menu.h"

namespace ormel::menu {

/// The name the desktop shows for the running program: the name set for the application in
/// GLib when one was set, else the Name of its installed desktop entry `<application_id>.desktop`,
/// else empty (an uninstalled build has no name of its own on the desktop).
[[nodiscard]] std::string running_application_name(std::string_view application_id);

/// The default menu for `manifest`: the product's name and version, its rights notice and
/// publisher when it has them, and `application_name` in the About, Hide and Quit titles.
[[nodiscard]] std::expected<menu_bar, error> default_menu_for(const manifest::Manifest& manifest,
                                                             std::string_view application_name);

}  // namespace ormel::menu
