// The default application menu: built once at start-up from the program's identity.
#pragma once

#include "menu/menu.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "support/translation.h"

namespace ormel::menu {

/// What a standard item kind brings with it when the item is given no title of its own.
struct kind_info {
    item_kind kind;
    /// The title with its "&" mnemonic markers, as the kind defines it.
    std::string_view default_title;
    /// Whether the running application's name is appended to the title.
    bool appends_application_name;
    /// The kind's standard key combination, written with the command key (`primary`).
    std::optional<shortcut> standard_shortcut;
    std::optional<ormel::menu::action> action;
};

/// The row of `kind` in the table of standard item kinds.
[[nodiscard]] const kind_info& info(item_kind kind) noexcept;

/// `title` with every "&" mnemonic marker removed.
[[nodiscard]] std::string strip_mnemonics(std::string_view title);

/// What the default menu is made from.
struct menu_source {
    /// The product name: the first submenu's title and the About panel's name.
    std::string_view product_name;
    /// The product version as text, shown by the About panel.
    std::string_view version;
    /// The name the desktop knows the running program by; appended to About, Hide and Quit
    /// unless empty.
    std::string_view application_name;
    /// The manifest's rights notice and publisher, when it has them.
    std::optional<std::string_view> rights;
    std::optional<std::string_view> publisher;
    /// The menu's own words (the submenus' and items' titles) in the session's language.
    support::translator translate = support::as_written;
};

/// Builds the default menu bar: the product's submenu, File, Edit, View, Window and Help, with
/// their standard items. Fails when a name it must show is not valid UTF-8 text.
[[nodiscard]] std::expected<menu_bar, support::error> build_default_menu(const menu_source& source);

}  // namespace ormel::menu
