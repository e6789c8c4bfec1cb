// The application menu as plain data: what the menu bar holds, independent of any toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormel::menu {

/// The standard item kinds of the default menu. Each kind fixes a default title, a shortcut and
/// an action (see `kind_info`).
enum class item_kind : std::uint8_t {
    about,
    services,
    hide,
    hide_others,
    quit,
    close_window,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    fullscreen,
    minimize,
    maximize,
    separator,
};

/// What choosing an item does. Carried out by the host; none of these reaches program code.
enum class action : std::uint8_t {
    show_about,
    show_services,
    hide_application,
    hide_other_applications,
    quit,
    close_window,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    toggle_full_screen,
    minimize,
    zoom,
};

/// Where an action lives: on the application as a whole, or on the window that has the focus.
enum class action_scope : std::uint8_t { application, window };

/// Keyboard modifiers, as a bit set. `primary` is the platform's command key (Cmd on macOS,
/// Ctrl on Linux); `control` is the Control key as a key of its own, which only differs from
/// `primary` where the platform has a separate command key.
enum class modifier : std::uint8_t {
    none = 0,
    primary = 1U << 0U,
    shift = 1U << 1U,
    alt = 1U << 2U,
    control = 1U << 3U,
};

[[nodiscard]] constexpr modifier operator|(modifier a, modifier b) noexcept {
    return static_cast<modifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

[[nodiscard]] constexpr bool has(modifier set, modifier m) noexcept {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(m)) != 0;
}

/// A key combination: modifiers plus one key, named by its key name ("q", "z", "F11").
struct shortcut {
    modifier modifiers = modifier::none;
    std::string_view key;

    friend bool operator==(const shortcut&, const shortcut&) = default;
};

/// One entry of a submenu. A separator has no title, shortcut or action.
struct item {
    item_kind kind = item_kind::separator;
    std::string title;
    std::optional<shortcut> accelerator;
    std::optional<ormel::menu::action> action;
    /// Present for an item that opens a nested submenu (Services); the desktop fills it, so it
    /// starts empty.
    std::optional<std::vector<item>> submenu;

    friend bool operator==(const item&, const item&) = default;
};

/// Marks the submenu the desktop adds its list of open windows to.
inline constexpr std::string_view window_menu_id = "__shell_window_menu__";
/// Marks the submenu the desktop adds its help search to.
inline constexpr std::string_view help_menu_id = "__shell_help_menu__";

/// One menu of the menu bar.
struct submenu {
    std::string title;
    bool enabled = true;
    std::optional<std::string> id;
    std::vector<item> items;

    friend bool operator==(const submenu&, const submenu&) = default;
};

/// What the About panel is filled with; each field is shown only when present.
struct about_metadata {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> short_version;
    std::optional<std::vector<std::string>> authors;
    std::optional<std::string> comments;
    std::optional<std::string> rights;
    std::optional<std::string> license;
    std::optional<std::string> website;
    std::optional<std::string> website_label;
    std::optional<std::string> credits;

    friend bool operator==(const about_metadata&, const about_metadata&) = default;
};

/// The whole menu bar, left to right, and the About panel's contents.
struct menu_bar {
    std::vector<submenu> submenus;
    about_metadata about;

    /// The submenu carrying `id`, or null when none does.
    [[nodiscard]] const submenu* find(std::string_view id) const noexcept;
};

}  // namespace ormel::menu
