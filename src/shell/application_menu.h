#pragma once
// The default menu of the running application, from its manifest and the desktop's name for it.

#include <expected>
#include <string_view>

#include "manifest/manifest.h"
#include "menu/menu.h"
#include "support/error.h"
#include "support/translation.h"

namespace ormel::shell {

/// The default menu for `manifest`: the product's name and version, its rights notice and
/// publisher when it has them, and `application_name` in the About, Hide and Quit titles; the
/// menu's own words through `translate`.
[[nodiscard]] std::expected<menu::menu_bar, support::error> default_menu_for(
    const manifest::Manifest& manifest, std::string_view application_name,
    const support::translator& translate = support::as_written);

}  // namespace ormel::shell
