#include "menu/window_shortcuts.h"

#include <array>

namespace ormel::menu {
namespace {

// The combinations desktop browsers use, so a hand used to them finds them here.
// Alt+Left and Alt+Right (back, forward) are not here: the web engine keeps them from the window,
// so the adapter answers them inside the page, after the page's own listeners.
constexpr std::array<window_shortcut, 4> table{{
    {{modifier::none, "F5"}, page_command::reload},
    {{modifier::primary, "r"}, page_command::reload},
    {{modifier::shift, "F5"}, page_command::reload_bypassing_cache},
    {{modifier::primary | modifier::shift, "r"}, page_command::reload_bypassing_cache},
}};

}  // namespace

std::span<const window_shortcut> window_shortcuts() noexcept { return table; }

}  // namespace ormel::menu
