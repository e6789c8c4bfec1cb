#include "shell/application_menu.h"

#include <gtest/gtest.h>

namespace {

using namespace ormel;

TEST(application_menu, built_from_the_compiled_in_manifest) {
    auto manifest = manifest::build();
    ASSERT_TRUE(manifest.has_value()) << manifest.error().description;
    auto bar = shell::default_menu_for(**manifest, "Ormel");
    ASSERT_TRUE(bar.has_value()) << bar.error().description;

    ASSERT_FALSE(bar->submenus.empty());
    EXPECT_EQ(bar->submenus.front().title, "Ormel");
    EXPECT_EQ(bar->submenus.front().items.front().title, "About Ormel");
    // The manifest has neither a rights notice nor a publisher: the About panel gets neither.
    menu::about_metadata want;
    want.name = "Ormel";
    want.version = "0.1.1";
    EXPECT_EQ(bar->about, want);
}

}  // namespace
