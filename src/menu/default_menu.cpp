#include "menu/default_menu.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/translation.h"
#include "url/utf8.h"

namespace ormel::menu {
namespace {

constexpr shortcut primary(std::string_view key) { return {modifier::primary, key}; }

// One row per kind, in the order of `item_kind`, so that `info` can index it directly.
constexpr std::array<kind_info, 16> kinds{{
    {item_kind::about, support::translatable("About"), true, std::nullopt, action::show_about},
    {item_kind::services, support::translatable("Services"), false, std::nullopt, action::show_services},
    {item_kind::hide, support::translatable("Hide"), true, primary("h"), action::hide_application},
    {item_kind::hide_others, support::translatable("Hide Others"), false,
     shortcut{modifier::alt | modifier::primary, "h"}, action::hide_other_applications},
    {item_kind::quit, support::translatable("Quit"), true, primary("q"), action::quit},
    {item_kind::close_window, support::translatable("C&lose Window"), false, primary("w"), action::close_window},
    {item_kind::undo, support::translatable("Undo"), false, primary("z"), action::undo},
    {item_kind::redo, support::translatable("Redo"), false, shortcut{modifier::shift | modifier::primary, "z"},
     action::redo},
    {item_kind::cut, support::translatable("Cu&t"), false, primary("x"), action::cut},
    {item_kind::copy, support::translatable("&Copy"), false, primary("c"), action::copy},
    {item_kind::paste, support::translatable("&Paste"), false, primary("v"), action::paste},
    {item_kind::select_all, support::translatable("Select &All"), false, primary("a"), action::select_all},
    {item_kind::fullscreen, support::translatable("Toggle Full Screen"), false,
     shortcut{modifier::control | modifier::primary, "f"}, action::toggle_full_screen},
    {item_kind::minimize, support::translatable("&Minimize"), false, primary("m"), action::minimize},
    {item_kind::maximize, support::translatable("Zoom"), false, std::nullopt, action::zoom},
    {item_kind::separator, "", false, std::nullopt, std::nullopt},
}};

// Runs at compile time and compares each row's kind with its index, because `info` does no search.
// Swapping two rows stops the build. Only existing rows are compared, so a kind appended after
// `separator` needs its row added by hand.
constexpr bool table_follows_enum() {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (std::to_underlying(kinds[i].kind) != i) return false;
    }
    return true;
}
static_assert(table_follows_enum(), "the kind table must list the kinds in enum order");

using enum item_kind;

struct submenu_layout {
    std::string_view title;  // empty: the product name
    // Copied into the built submenu, so that `menu_bar::find` can locate the Window and Help
    // menus; the others carry none.
    std::optional<std::string_view> id;
    std::initializer_list<item_kind> items;
};

// The menu bar, left to right.
const std::array<submenu_layout, 6> layout{{
    {"", std::nullopt, {about, separator, services, separator, hide, hide_others, separator, quit}},
    {support::translatable("File"), std::nullopt, {close_window}},
    {support::translatable("Edit"), std::nullopt, {undo, redo, separator, cut, copy, paste, select_all}},
    {support::translatable("View"), std::nullopt, {fullscreen}},
    {support::translatable("Window"), window_menu_id, {minimize, maximize, separator, close_window}},
    {support::translatable("Help"), help_menu_id, {}},
}};

// Every text the menu shows ends up in a toolkit label, which takes UTF-8 without NUL bytes;
// anything else is refused here rather than mangled or dropped later.
[[nodiscard]] std::expected<void, support::error> check_text(std::string_view text, std::string_view what) {
    if (url::is_valid_utf8(text) && !text.contains('\0')) return {};
    return std::unexpected(support::error{std::string(what) + " is not valid UTF-8 text"});
}

[[nodiscard]] item make_item(item_kind kind, const menu_source& source) {
    const kind_info& row = info(kind);
    item result;
    result.kind = kind;
    if (kind == separator) return result;
    // The mnemonic markers go after the translation: a translation places its own.
    result.title = strip_mnemonics(source.translate(row.default_title));
    if (row.appends_application_name && !source.application_name.empty()) {
        result.title += ' ';
        result.title += source.application_name;
    }
    result.accelerator = row.standard_shortcut;
    result.action = row.action;
    if (kind == services) result.submenu.emplace();
    return result;
}

}  // namespace

const kind_info& info(item_kind kind) noexcept { return kinds[std::to_underlying(kind)]; }

// Erases each "&" wherever it stands, so "Cu&t" gives "Cut" and a doubled "&&" disappears
// entirely.
std::string strip_mnemonics(std::string_view title) {
    std::string result(title);
    std::erase(result, '&');
    return result;
}

// A submenu without an id never matches, not even an empty `id`. The pointer refers into
// `submenus`, so it holds only while that vector is neither changed nor destroyed.
const submenu* menu_bar::find(std::string_view id) const noexcept {
    const auto it = std::ranges::find_if(submenus, [id](const submenu& s) { return s.id == id; });
    return it == submenus.end() ? nullptr : &*it;
}

std::expected<menu_bar, support::error> build_default_menu(const menu_source& source) {
    if (auto ok = check_text(source.product_name, "the product name"); !ok) {
        return std::unexpected(ok.error());
    }
    if (auto ok = check_text(source.version, "the product version"); !ok) {
        return std::unexpected(ok.error());
    }
    if (auto ok = check_text(source.application_name, "the application name"); !ok) {
        return std::unexpected(ok.error());
    }
    if (source.rights) {
        if (auto ok = check_text(*source.rights, "the rights notice"); !ok) {
            return std::unexpected(ok.error());
        }
    }
    if (source.publisher) {
        if (auto ok = check_text(*source.publisher, "the publisher"); !ok) {
            return std::unexpected(ok.error());
        }
    }

    menu_bar bar;
    bar.submenus.reserve(layout.size());
    for (const submenu_layout& row : layout) {
        submenu& menu = bar.submenus.emplace_back();
        menu.title =
            row.title.empty() ? std::string(source.product_name) : strip_mnemonics(source.translate(row.title));
        if (row.id) menu.id = std::string(*row.id);
        menu.items.reserve(row.items.size());
        for (item_kind kind : row.items) menu.items.push_back(make_item(kind, source));
    }

    bar.about.name = std::string(source.product_name);
    bar.about.version = std::string(source.version);
    if (source.rights) bar.about.rights = std::string(*source.rights);
    if (source.publisher) bar.about.authors = std::vector<std::string>{std::string(*source.publisher)};
    return bar;
}

}  // namespace ormel::menu
