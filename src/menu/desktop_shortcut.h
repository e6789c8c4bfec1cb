// How the menu's standard key combinations, written with the command key, land on a desktop
// whose command key is Ctrl.
#pragma once

#include "menu/menu.h"

#include <optional>
#include <string>

namespace ormel::menu {

/// The key combination `it` answers to on a desktop whose command key is Ctrl. Items whose
/// standard combination would collide there, or whose action does nothing there, get the
/// desktop's own convention or no shortcut at all.
[[nodiscard]] std::optional<shortcut> desktop_shortcut(const item& it) noexcept;

}  // namespace ormel::menu
