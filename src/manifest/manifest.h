#pragma once
// The compiled-in manifest: everything the application knows about itself before it looks at
// the environment. Built once at start-up, read-only afterwards.

#include <expected>
#include <memory>

#include "manifest/asset_table.h"
#include "manifest/package_identity.h"
#include "manifest/permission_authority.h"
#include "manifest/settings.h"
#include "manifest/window_icon.h"
#include "support/error.h"

namespace ormel::manifest {

/// The manifest record (the application has no icon bytes and no global extension scripts of
/// its own). Held behind a pointer by its owner, the application object, so that what the
/// running program keeps pointers into (the settings, the asset table) never moves.
struct Manifest {
    Settings settings;
    PackageIdentity package;

    /// The default window icon, 32 x 32 RGBA.
    host::window_icon default_window_icon;
    /// The embedded asset table that the `shell` scheme serves.
    asset_table assets;
    /// The permission catalogue and the resolved capability tables.
    permission_authority authority;
};

/// Builds the complete manifest. Runs once, on the start-up thread with the large stack.
[[nodiscard]] std::expected<std::unique_ptr<Manifest>, support::error> build();

}  // namespace ormel::manifest
