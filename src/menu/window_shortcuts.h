// The window's own key combinations for the page it shows: reload and the history. They are not
// items of the menu; like the menu's shortcuts they reach the window only once the page has let
// the key go.
#pragma once

#include <cstdint>
#include <span>

#include "menu/menu.h"

namespace ormel::menu {

/// What a window shortcut does to the page in the window.
enum class page_command : std::uint8_t {
    reload,
    reload_bypassing_cache,
    go_back,
    go_forward,
};

/// One key combination and the command it gives.
struct window_shortcut {
    shortcut keys;
    page_command command;
};

/// Every window shortcut, in the desktop's notation (`primary` is Ctrl): F5 and Ctrl+R reload,
/// Shift+F5 and Ctrl+Shift+R reload past the cache. (Alt+Left and Alt+Right, back and forward,
/// the engine keeps from the window; the GTK adapter answers them in the page.)
[[nodiscard]] std::span<const window_shortcut> window_shortcuts() noexcept;

}  // namespace ormel::menu
