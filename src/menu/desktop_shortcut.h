// How the reference key combinations of the menu land on this desktop.
#pragma once

#include "menu/menu.h"

#include <optional>
#include <string>

namespace ormel::menu {

/// The key combination `it` answers to on a desktop whose command key is Ctrl. Items whose
/// reference combination would collide there, or whose action does nothing there, get the
/// desktop's own convention or no shortcut at all.
[[nodiscard]] std::optional<shortcut> desktop_shortcut(const item& it) noexcept;

/// `combination` in the accelerator notation of the desktop toolkits ("<Primary><Shift>z", "F11").
[[nodiscard]] std::string accelerator_text(const shortcut& combination);

}  // namespace ormel::menu
