#include "menu/desktop_shortcut.h"

#include <algorithm>
#include <array>

namespace ormel::menu {
namespace {

struct override_row {
    item_kind kind;
    std::optional<shortcut> combination;
};

// Ctrl+Cmd+F has no distinct meaning where Cmd is Ctrl, and F11 is what desktop programs use
// for full screen. Hiding the other applications is not something a program does here, so that
// item neither acts nor claims Ctrl+Alt+H (which desktops tend to bind themselves).
constexpr std::array<override_row, 2> overrides{{
    {item_kind::fullscreen, shortcut{modifier::none, "F11"}},
    {item_kind::hide_others, std::nullopt},
}};

}  // namespace

std::optional<shortcut> desktop_shortcut(const item& it) noexcept {
    const auto row = std::ranges::find(overrides, it.kind, &override_row::kind);
    if (row != overrides.end()) return row->combination;
    return it.accelerator;
}

}  // namespace ormel::menu
