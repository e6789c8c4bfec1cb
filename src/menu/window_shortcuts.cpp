#include "menu/window_shortcuts.h"

#include <array>

namespace ormel::menu {
namespace {

// The combinations desktop browsers use, so a hand used to them finds them here.
constexpr std::array<window_shortcut, 6> table{{
    {{modifier::none, "F5"}, page_command::reload},
    {{modifier::primary, "r"}, page_command::reload},
    {{modifier::shift, "F5"}, page_command::reload_bypassing_cache},
    {{modifier::primary | modifier::shift, "r"}, page_command::reload_bypassing_cache},
    {{modifier::alt, "Left"}, page_command::go_back},
    {{modifier::alt, "Right"}, page_command::go_forward},
}};

}  // namespace

std::span<const window_shortcut> window_shortcuts() noexcept { return table; }

}  // namespace ormel::menu
