#pragma once
// The compiled-in manifest: everything the application knows about itself before it looks at
// the environment. Built once at start-up, read-only afterwards.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/asset_table.h"
#include "manifest/package_identity.h"
#include "manifest/permission_authority.h"
#include "manifest/settings.h"
#include "manifest/window_icon.h"
#include "support/error.h"

namespace ormel::manifest {

/// The manifest record. Held behind a pointer by its owner (the application object), so that
/// members which cannot move (a lock inside the permission authority) are welcome here.
struct Manifest {
    Settings settings;
    PackageIdentity package;

    /// The application icon bytes: absent for this program.
    std::optional<std::vector<std::uint8_t>> app_icon;
    /// Scripts injected into every page by global extensions: absent for this program.
    std::optional<std::vector<std::string>> global_extension_scripts;

    /// The default window icon, 32 x 32 RGBA.
    host::window_icon default_window_icon;
    /// The embedded asset table that the `shell` scheme serves.
    asset_table assets;
    /// The permission catalogue and the resolved capability tables.
    permission_authority authority;
};

/// Builds the complete manifest. Runs once, on the start-up thread with the large stack.
[[nodiscard]] std::expected<std::unique_ptr<Manifest>, error> build();

}  // namespace ormel::manifest
