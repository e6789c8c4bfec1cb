#pragma once
// The compiled-in manifest: everything the application knows about itself before it looks at
// the environment. Built once at start-up, read-only afterwards.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/package_identity.h"
#include "manifest/settings.h"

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

    // ---- Embedded content: the permission authority, the embedded asset table and the default
    // ---- window icon are added here by the content module (src/manifest/ content files), and
    // ---- filled in by build() below.
};

/// Why the manifest could not be built.
struct build_error {
    std::string description;
};

/// Builds the complete manifest. Runs once, on the start-up thread with the large stack.
[[nodiscard]] std::expected<std::unique_ptr<Manifest>, build_error> build();

}  // namespace ormel::manifest
