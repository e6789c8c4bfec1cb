/*
 * Checks the keyboard shortcuts of the menu and of the window's pages in the text form GTK reads.
 * The menu rows build the default menu, find one item by submenu and title, and compare the text
 * that desktop_shortcut and accelerator_text give for it. The page rows look the same text up in
 * window_shortcuts and then go through the whole menu to show that no item claims it. A last test
 * fixes the order in which modifiers are written.
 */
#include "menu/desktop_shortcut.h"
#include "host/gtk/desktop.h"
#include "menu/default_menu.h"
#include "menu/window_shortcuts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "row_name.h"

namespace {

using namespace ormel::menu;
using ormel::host::gtk::accelerator_text;
using ormel::test_support::row_name;

// Every item of the menu bar with the accelerator it answers to on this desktop (empty: none).
struct desktop_case {
    std::string_view name;
    std::string_view submenu;
    std::string_view title;
    std::string_view accelerator;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row as, for instance,
// "Edit > Undo" instead of its raw bytes.
void PrintTo(const desktop_case& c, std::ostream* os) { *os << c.submenu << " > " << c.title; }

class desktop_shortcuts : public testing::TestWithParam<desktop_case> {};

TEST_P(desktop_shortcuts, maps_the_reference_combination) {
    auto bar = build_default_menu({"Ormel", "0.1.1", "", std::nullopt, std::nullopt});
    ASSERT_TRUE(bar.has_value());
    const desktop_case& c = GetParam();
    const item* found = nullptr;
    for (const submenu& s : bar->submenus) {
        // The title alone is not enough: "Close Window" stands in both File and Window, and each
        // has its own row.
        if (s.title != c.submenu) continue;
        for (const item& it : s.items) {
            // The pointer leads into bar, which therefore has to outlive the checks below.
            if (it.title == c.title) found = &it;
        }
    }
    ASSERT_NE(found, nullptr) << c.submenu << " has no item " << c.title;
    const auto keys = desktop_shortcut(*found);
    // An item without a shortcut gives no keys; that is turned into an empty string so it can be
    // compared with rows such as Zoom.
    EXPECT_EQ(keys ? accelerator_text(*keys) : std::string(), c.accelerator);
}

INSTANTIATE_TEST_SUITE_P(items, desktop_shortcuts,
                         testing::Values(desktop_case{"about", "Ormel", "About", ""},
                                         desktop_case{"services", "Ormel", "Services", ""},
                                         desktop_case{"hide", "Ormel", "Hide", "<Primary>h"},
                                         desktop_case{"hide_others", "Ormel", "Hide Others", ""},
                                         desktop_case{"quit", "Ormel", "Quit", "<Primary>q"},
                                         desktop_case{"file_close", "File", "Close Window", "<Primary>w"},
                                         desktop_case{"undo", "Edit", "Undo", "<Primary>z"},
                                         desktop_case{"redo", "Edit", "Redo", "<Primary><Shift>z"},
                                         desktop_case{"cut", "Edit", "Cut", "<Primary>x"},
                                         desktop_case{"copy", "Edit", "Copy", "<Primary>c"},
                                         desktop_case{"paste", "Edit", "Paste", "<Primary>v"},
                                         desktop_case{"select_all", "Edit", "Select All", "<Primary>a"},
                                         desktop_case{"fullscreen", "View", "Toggle Full Screen", "F11"},
                                         desktop_case{"minimize", "Window", "Minimize", "<Primary>m"},
                                         desktop_case{"zoom", "Window", "Zoom", ""},
                                         desktop_case{"window_close", "Window", "Close Window", "<Primary>w"}),
                         row_name);

// The window's page shortcuts as GTK reads them, and that none takes a key from the menu.
struct page_shortcut_case {
    std::string_view name;
    std::string_view accelerator;
    page_command command;
};

void PrintTo(const page_shortcut_case& c, std::ostream* os) { *os << c.accelerator; }

class page_shortcuts : public testing::TestWithParam<page_shortcut_case> {};

// Works in two passes over the same text: first the key must lead to its command, then it must be
// absent from the menu. Plain <Primary>r and <Primary><Shift>r are different texts, so a reload
// and its cache-bypassing form do not count as a clash.
TEST_P(page_shortcuts, each_key_gives_its_command_and_none_is_the_menus) {
    const page_shortcut_case& c = GetParam();
    // Counts matches instead of stopping at the first, so a key listed twice fails even when both
    // entries carry the same command.
    int found = 0;
    for (const window_shortcut& s : window_shortcuts()) {
        if (accelerator_text(s.keys) != c.accelerator) continue;
        ++found;
        EXPECT_EQ(s.command, c.command);
    }
    EXPECT_EQ(found, 1) << c.accelerator << " must be listed exactly once";

    auto bar = build_default_menu({"Ormel", "0.1.1", "", std::nullopt, std::nullopt});
    ASSERT_TRUE(bar.has_value());
    for (const submenu& sub : bar->submenus) {
        for (const item& it : sub.items) {
            const auto keys = desktop_shortcut(it);
            // Items without a shortcut pass at once, since the text is only built when keys holds
            // a value.
            EXPECT_FALSE(keys && accelerator_text(*keys) == c.accelerator) << "taken by " << it.title;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    keys, page_shortcuts,
    testing::Values(page_shortcut_case{"f5", "F5", page_command::reload},
                    page_shortcut_case{"ctrl_r", "<Primary>r", page_command::reload},
                    page_shortcut_case{"shift_f5", "<Shift>F5", page_command::reload_bypassing_cache},
                    page_shortcut_case{"ctrl_shift_r", "<Primary><Shift>r", page_command::reload_bypassing_cache}),
    row_name);

TEST(accelerator_text, writes_modifiers_in_a_fixed_order) {
    // The flags are combined here in another order than the expected text. A bit mask keeps no
    // order, so the order comes from accelerator_text itself; texts have to be stable for the
    // comparisons above to work.
    EXPECT_EQ(accelerator_text({modifier::alt | modifier::shift | modifier::control | modifier::primary, "k"}),
              "<Primary><Control><Shift><Alt>k");
    EXPECT_EQ(accelerator_text({modifier::none, "F11"}), "F11");
}

}  // namespace
