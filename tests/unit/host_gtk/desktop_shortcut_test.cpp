#include "host/gtk/desktop.h"
#include "menu/default_menu.h"
#include "menu/desktop_shortcut.h"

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

void PrintTo(const desktop_case& c, std::ostream* os) { *os << c.submenu << " > " << c.title; }

class desktop_shortcuts : public testing::TestWithParam<desktop_case> {};

TEST_P(desktop_shortcuts, maps_the_reference_combination) {
    auto bar = build_default_menu({"Ormel", "0.1.1", "", std::nullopt, std::nullopt});
    ASSERT_TRUE(bar.has_value());
    const desktop_case& c = GetParam();
    const item* found = nullptr;
    for (const submenu& s : bar->submenus) {
        if (s.title != c.submenu) continue;
        for (const item& it : s.items) {
            if (it.title == c.title) found = &it;
        }
    }
    ASSERT_NE(found, nullptr) << c.submenu << " has no item " << c.title;
    const auto keys = desktop_shortcut(*found);
    EXPECT_EQ(keys ? accelerator_text(*keys) : std::string(), c.accelerator);
}

INSTANTIATE_TEST_SUITE_P(
    items, desktop_shortcuts,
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

TEST(accelerator_text, writes_modifiers_in_a_fixed_order) {
    EXPECT_EQ(accelerator_text({modifier::alt | modifier::shift | modifier::control | modifier::primary, "k"}),
              "<Primary><Control><Shift><Alt>k");
    EXPECT_EQ(accelerator_text({modifier::none, "F11"}), "F11");
}

}  // namespace
