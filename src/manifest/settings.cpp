#include "manifest/settings.h"

#include "manifest/semver.h"

namespace ormel::manifest {

static_assert(semver::check(compiled_version).has_value(), "the compiled-in version must be a semantic version");

Settings make_settings() {
    Settings s;
    s.identity.product_name = "Ormel";
    s.identity.version = std::string(compiled_version);
    s.identity.identifier = "com.ormelcoaching.desktop";

    s.build.frontend_dist = "../ui";

    s.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                      "icons/icon.ico"};
    s.bundle.macos_minimum_system_version = "10.13";
    s.bundle.macos_disk_image = {.window_width = 660,
                                 .window_height = 400,
                                 .app_position = {180, 170},
                                 .applications_folder_position = {480, 170}};
    s.bundle.rpm_release = "1";
    s.bundle.ios_minimum_system_version = "15.0";
    s.bundle.android_min_sdk_version = 24;
    return s;
}

}  // namespace ormel::manifest
