#include "manifest/manifest.h"

namespace ormel::manifest {

std::expected<std::unique_ptr<Manifest>, build_error> build() {
    auto manifest = std::make_unique<Manifest>();
    manifest->settings = make_settings();

    // ---- Embedded content: the permission authority, the asset table and the default window
    // ---- icon are built here by the content module.

    auto package = make_package_identity(manifest->settings);
    if (!package) {
        return std::unexpected(build_error{"invalid version " + manifest->settings.identity.version +
                                           ": " + std::string(semver::describe(package.error()))});
    }
    manifest->package = std::move(*package);
    return manifest;
}

}  // namespace ormel::manifest
