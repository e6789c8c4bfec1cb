/*
 * Pins the values the built-in manifest carries, such as name, version and identifier, and the
 * optional settings it leaves out. It also checks that a malformed version in the settings comes
 * back as a parse error from make_package_identity.
 */
#include <gtest/gtest.h>

#include "manifest/manifest.h"

namespace {

using namespace ormel::manifest;

TEST(manifest, carries_the_identity_the_menu_and_about_panel_show) {
    auto built = build();
    ASSERT_TRUE(built.has_value()) << built.error().description;
    // The first star opens the expected result and the second follows the pointer it holds; built
    // has to stay alive as long as m is used.
    const Manifest& m = **built;
    EXPECT_EQ(m.package.name, "Ormel");
    EXPECT_EQ(m.package.version, (semver::version{0, 1, 1, {}, {}}));
    EXPECT_EQ(m.package.version.to_string(), "0.1.1");
    EXPECT_EQ(m.package.authors, "Ormel Coaching");
    EXPECT_EQ(m.package.description, "Enveloppe de bureau Ormel Coaching");
    EXPECT_EQ(m.package.package_name, "ormel-desktop");
    EXPECT_EQ(m.settings.identity.identifier, "com.ormelcoaching.desktop");
}

TEST(manifest, declares_nothing_the_running_program_would_act_on) {
    auto built = build();
    ASSERT_TRUE(built.has_value());
    const Settings& s = (*built)->settings;
    EXPECT_FALSE(s.security.content_security_policy.has_value());
    EXPECT_FALSE(s.security.freeze_prototype);
    EXPECT_EQ(s.security.pattern, bridge_pattern::brownfield);
    EXPECT_FALSE(s.security.headers.has_value());
    EXPECT_FALSE(s.bundle.publisher.has_value()) << "the About panel shows no author line";
    EXPECT_FALSE(s.bundle.copyright.has_value()) << "the About panel shows no rights line";
}

TEST(package_identity, an_invalid_version_is_the_parse_error) {
    Settings s = make_settings();
    // A semantic version needs three numbers, major, minor and patch, and this one has two.
    s.identity.version = "0.1";
    auto identity = make_package_identity(s);
    ASSERT_FALSE(identity.has_value());
    EXPECT_EQ(identity.error(), semver::parse_error::bad_core);
}

}  // namespace
