/*
 * Assembles the manifest on the heap part by part and hands over ownership, or returns an error if
 * the version does not parse.
 */
#include "manifest/manifest.h"

namespace ormel::manifest {

std::expected<std::unique_ptr<Manifest>, support::error> build() {
    auto manifest = std::make_unique<Manifest>();
    manifest->settings = make_settings();

    manifest->authority = make_permission_authority();
    manifest->assets = asset_table();
    manifest->default_window_icon = manifest::default_window_icon();

    // Derived from the settings stored above, so it must follow them; on failure the unique_ptr
    // frees the partly filled manifest.
    auto package = make_package_identity(manifest->settings);
    if (!package) {
        return std::unexpected(support::error{"invalid version " + manifest->settings.identity.version + ": " +
                                              std::string(semver::describe(package.error()))});
    }
    manifest->package = std::move(*package);
    return manifest;
}

}  // namespace ormel::manifest
