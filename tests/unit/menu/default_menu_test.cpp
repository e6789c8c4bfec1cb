/*
 * Builds the default menu bar with build_default_menu and compares it with a hand-written table of
 * submenus and items, then checks translation, naming, the about data, marker removal and the
 * refusal of bad text. Tests of a plain bar go through build(), which reports a failed build and
 * hands back an empty bar, so they check sizes or pointers before they index or dereference. Tests
 * that need a translation, extra manifest fields or the error call build_default_menu themselves.
 * The parameterised suites run one case per submenu, application name or broken field.
 */
#include "menu/default_menu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "row_name.h"

namespace {

using namespace ormel::menu;
using enum item_kind;
using ormel::test_support::row_name;

constexpr modifier cmd = modifier::primary;

// The menu bar as a user should meet it, written out from the product's menu tables.
struct expected_item {
    item_kind kind;
    std::string_view title;
    // An empty optional demands that the item has no accelerator, as for About and Zoom; a
    // shortcut that appears there fails the comparison.
    std::optional<shortcut> keys;
    std::optional<action> act;
    // Set for Services alone. The test wants a submenu present exactly when this is true, and
    // empty.
    bool has_submenu = false;
};

struct expected_submenu {
    std::string_view title;
    // Empty means the submenu must carry no identifier; Window and Help are the two rows that have
    // one.
    std::optional<std::string_view> id;
    std::vector<expected_item> items;
};

const expected_item sep{separator, "", std::nullopt, std::nullopt};

// The position of a row is the position of the submenu in the bar, since the test uses one index
// for both. Close Window stands under File and again under Window with the same shortcut, so a
// change to that item needs both rows edited.
std::vector<expected_submenu> expected_bar() {
    return {
        {"Ormel",
         std::nullopt,
         {{about, "About Ormel Desktop", std::nullopt, action::show_about},
          sep,
          {services, "Services", std::nullopt, action::show_services, true},
          sep,
          {hide, "Hide Ormel Desktop", shortcut{cmd, "h"}, action::hide_application},
          {hide_others, "Hide Others", shortcut{modifier::alt | cmd, "h"}, action::hide_other_applications},
          sep,
          {quit, "Quit Ormel Desktop", shortcut{cmd, "q"}, action::quit}}},
        {"File", std::nullopt, {{close_window, "Close Window", shortcut{cmd, "w"}, action::close_window}}},
        {"Edit",
         std::nullopt,
         {{undo, "Undo", shortcut{cmd, "z"}, action::undo},
          {redo, "Redo", shortcut{modifier::shift | cmd, "z"}, action::redo},
          sep,
          {cut, "Cut", shortcut{cmd, "x"}, action::cut},
          {copy, "Copy", shortcut{cmd, "c"}, action::copy},
          {paste, "Paste", shortcut{cmd, "v"}, action::paste},
          {select_all, "Select All", shortcut{cmd, "a"}, action::select_all}}},
        {"View",
         std::nullopt,
         {{fullscreen, "Toggle Full Screen", shortcut{modifier::control | cmd, "f"}, action::toggle_full_screen}}},
        {"Window",
         "__shell_window_menu__",
         {{minimize, "Minimize", shortcut{cmd, "m"}, action::minimize},
          {maximize, "Zoom", std::nullopt, action::zoom},
          sep,
          {close_window, "Close Window", shortcut{cmd, "w"}, action::close_window}}},
        {"Help", "__shell_help_menu__", {}},
    };
}

// A failed build is recorded here without stopping the caller, which then gets an empty bar. The
// error is read only when the expectation fails, because the streamed message is evaluated on that
// path alone.
menu_bar build(std::string_view application_name) {
    auto bar = build_default_menu({"Ormel", "0.1.1", application_name, std::nullopt, std::nullopt});
    EXPECT_TRUE(bar.has_value()) << bar.error().description;
    return bar.value_or(menu_bar{});
}

// The parameter is an index into expected_bar() and into the built bar's submenus.
class default_menu_bar : public testing::TestWithParam<std::size_t> {};

TEST(default_menu, has_the_six_submenus_in_order) {
    const menu_bar bar = build("Ormel Desktop");
    std::vector<std::string> titles;
    for (const submenu& s : bar.submenus) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Ormel", "File", "Edit", "View", "Window", "Help"}));
}

// The menu's own words go through the translation with their mnemonic markers, which a
// translation places itself; the product and application names do not.
TEST(default_menu, its_own_words_are_translated_and_the_names_are_not) {
    menu_source source{"Ormel", "0.1.1", "Ormel Desktop", std::nullopt, std::nullopt};
    // Brackets mark the words that went through the translation, and the added ampersand tests the
    // order of steps: the translated text ends in "&]" but the expected title ends in "]", so
    // markers are removed after translating, not before.
    source.translate = [](std::string_view text) { return "[" + std::string(text) + "&]"; };
    auto bar = build_default_menu(source);
    ASSERT_TRUE(bar.has_value());
    std::vector<std::string> titles;
    for (const submenu& s : bar->submenus) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Ormel", "[File]", "[Edit]", "[View]", "[Window]", "[Help]"}));
    // The word and the name are joined after translation, which leaves the application name
    // outside the brackets.
    EXPECT_EQ(bar->submenus[0].items[0].title, "[About] Ormel Desktop");
    EXPECT_EQ(bar->submenus[1].items[0].title, "[Close Window]");
    EXPECT_EQ(bar->about.name, "Ormel");
}

TEST_P(default_menu_bar, submenu_matches_the_table) {
    const menu_bar bar = build("Ormel Desktop");
    // Taken by value because expected_bar() returns a temporary; a reference from at() would
    // dangle after this statement.
    const expected_submenu want = expected_bar().at(GetParam());
    // Stops here if the build failed and gave an empty bar, before the index below goes out of
    // range.
    ASSERT_GT(bar.submenus.size(), GetParam());
    const submenu& got = bar.submenus[GetParam()];

    EXPECT_EQ(got.title, want.title);
    EXPECT_TRUE(got.enabled);
    // The view is turned into an owned string for the comparison. A missing identifier must stay
    // missing; an empty string would not match it.
    EXPECT_EQ(got.id, want.id ? std::optional<std::string>(*want.id) : std::nullopt);
    // The loop indexes both lists by the same counter, so unequal lengths must end the test first.
    ASSERT_EQ(got.items.size(), want.items.size());
    for (std::size_t i = 0; i < want.items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i) + " \"" + std::string(want.items[i].title) + "\"");
        const item& it = got.items[i];
        EXPECT_EQ(it.kind, want.items[i].kind);
        EXPECT_EQ(it.title, want.items[i].title);
        EXPECT_EQ(it.accelerator, want.items[i].keys);
        EXPECT_EQ(it.action, want.items[i].act);
        EXPECT_EQ(it.submenu.has_value(), want.items[i].has_submenu);
        // A missing or unexpected submenu was already reported above; this guard only avoids
        // dereferencing an empty optional.
        if (it.submenu) {
            EXPECT_TRUE(it.submenu->empty()) << "the desktop fills Services, not us";
        }
    }
}

// The range excludes its end, giving cases 0 to 5. It does not follow the table: a seventh row
// would go untested until the end is raised, and a higher end without a row makes at() throw.
INSTANTIATE_TEST_SUITE_P(all, default_menu_bar, testing::Range<std::size_t>(0, 6),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             // Titles serve as case names, so they must stay unique and made of
                             // letters, digits or underscores, as GoogleTest requires.
                             return std::string(expected_bar().at(info.param).title);
                         });

TEST(default_menu, window_and_help_menus_are_found_by_identifier) {
    const menu_bar bar = build("Ormel Desktop");
    ASSERT_NE(bar.find(window_menu_id), nullptr);
    EXPECT_EQ(bar.find(window_menu_id)->title, "Window");
    ASSERT_NE(bar.find(help_menu_id), nullptr);
    EXPECT_EQ(bar.find(help_menu_id)->title, "Help");
    // An unknown identifier gives a null pointer, not some default submenu.
    EXPECT_EQ(bar.find("__no_such_menu__"), nullptr);
}

// The application name only ever reaches About, Hide and Quit; the first submenu keeps the
// product name whatever the desktop calls the program.
struct naming_case {
    std::string_view name;
    std::string_view application_name;
    std::string_view about;
    std::string_view hide;
    std::string_view quit;
};

using ormel::test_support::PrintTo;

class default_menu_naming : public testing::TestWithParam<naming_case> {};

TEST_P(default_menu_naming, appends_the_application_name) {
    const naming_case& c = GetParam();
    const menu_bar bar = build(c.application_name);
    ASSERT_FALSE(bar.submenus.empty());
    const submenu& app = bar.submenus.front();
    EXPECT_EQ(app.title, "Ormel");
    // The indexes below count separators too: with rows 1, 3 and 6 as separators, About is 0, Hide
    // 4, Hide Others 5 and Quit 7.
    ASSERT_EQ(app.items.size(), 8U);
    EXPECT_EQ(app.items[0].title, c.about);
    EXPECT_EQ(app.items[4].title, c.hide);
    EXPECT_EQ(app.items[5].title, "Hide Others");
    EXPECT_EQ(app.items[7].title, c.quit);
}

// An empty name must also drop the joining space, giving "About" and not "About ". "A&B" keeps its
// ampersand because marker removal applies to the menu's own words, not to the name.
INSTANTIATE_TEST_SUITE_P(names, default_menu_naming,
                         testing::Values(naming_case{"empty", "", "About", "Hide", "Quit"},
                                         naming_case{"product", "Ormel", "About Ormel", "Hide Ormel", "Quit Ormel"},
                                         naming_case{"program_file", "ormel-desktop", "About ormel-desktop",
                                                     "Hide ormel-desktop", "Quit ormel-desktop"},
                                         naming_case{"ampersand_kept", "A&B", "About A&B", "Hide A&B", "Quit A&B"},
                                         naming_case{"non_ascii", "Ormél", "About Ormél", "Hide Ormél", "Quit Ormél"}),
                         row_name);

TEST(default_menu, about_panel_gets_only_name_and_version_from_this_manifest) {
    const menu_bar bar = build("Ormel Desktop");
    about_metadata want;
    want.name = "Ormel";
    want.version = "0.1.1";
    // Comparing the whole structure means a field left at its default in the expected value must
    // be at its default in the bar as well.
    EXPECT_EQ(bar.about, want);
}

TEST(default_menu, about_panel_carries_rights_and_publisher_when_the_manifest_has_them) {
    auto bar = build_default_menu({"Ormel", "0.1.1", "", "© Ormel", "Ormel Coaching"});
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(bar->about.rights, "© Ormel");
    // The single publisher string becomes a list with one author.
    EXPECT_EQ(bar->about.authors, std::vector<std::string>{"Ormel Coaching"});
}

TEST(default_menu, strip_mnemonics_removes_every_marker) {
    EXPECT_EQ(strip_mnemonics("C&lose Window"), "Close Window");
    // A doubled ampersand is not an escape for a literal one: both go, and so does the trailing
    // one, leaving "A".
    EXPECT_EQ(strip_mnemonics("&&A&"), "A");
    EXPECT_EQ(strip_mnemonics(""), "");
}

// Every name the menu shows reaches a toolkit label; text that is not UTF-8, or carries a NUL
// byte, must stop the build with a description naming the field.
struct bad_text_case {
    std::string_view name;
    menu_source source;
    // The start of the expected message; "the product version" gives "the product version is not
    // valid UTF-8 text".
    std::string_view field;
};

using namespace std::string_view_literals;
// In UTF-8 the byte E9 opens a three-byte sequence, and the letter after it cannot continue one.
constexpr std::string_view latin1 = "Orm\xe9l"sv;
// The sv suffix keeps the full length of six bytes. Without it the view would end at the NUL,
// leave the valid text "Orm" and test nothing.
constexpr std::string_view with_nul = "Orm\0el"sv;

class default_menu_bad_text : public testing::TestWithParam<bad_text_case> {};

TEST_P(default_menu_bad_text, fails_with_a_description) {
    auto bar = build_default_menu(GetParam().source);
    ASSERT_FALSE(bar.has_value());
    EXPECT_EQ(bar.error().description, std::string(GetParam().field) + " is not valid UTF-8 text");
}

// Each row spoils one field and keeps the others valid, so the message must name the right one. FF
// never occurs in UTF-8, and a lone C3 is a two-byte sequence cut short.
INSTANTIATE_TEST_SUITE_P(
    fields, default_menu_bad_text,
    testing::Values(
        bad_text_case{"product_latin1", {latin1, "0.1.1", "", std::nullopt, std::nullopt}, "the product name"},
        bad_text_case{"product_nul", {with_nul, "0.1.1", "", std::nullopt, std::nullopt}, "the product name"},
        bad_text_case{"version", {"Ormel", "0.1\xff", "", std::nullopt, std::nullopt}, "the product version"},
        bad_text_case{
            "application_name", {"Ormel", "0.1.1", latin1, std::nullopt, std::nullopt}, "the application name"},
        bad_text_case{"rights", {"Ormel", "0.1.1", "", with_nul, std::nullopt}, "the rights notice"},
        bad_text_case{"publisher", {"Ormel", "0.1.1", "", std::nullopt, "\xc3"sv}, "the publisher"}),
    row_name);

}  // namespace
