#pragma once
// What the application says about itself: name, version, authors, description, package name.

#include <string>
#include <string_view>

#include "manifest/semver.h"
#include "manifest/settings.h"

namespace ormel::manifest {

/// The package information that the menu and the About panel show.
struct PackageIdentity {
    std::string name;               ///< the product name, "Ormel"
    semver::version version;        ///< 0.1.1
    std::string_view authors;       ///< "Ormel Coaching"
    std::string_view description;   ///< "Enveloppe de bureau Ormel Coaching"
    std::string_view package_name;  ///< "ormel-desktop"
};

/// The package information for `settings`. The compiled-in version is checked at build time, so
/// this cannot fail for the settings of this program; an invalid version given at run time
/// yields the parse error.
[[nodiscard]] std::expected<PackageIdentity, semver::parse_error> make_package_identity(const Settings& settings);

}  // namespace ormel::manifest
