/*
 * Joins the product name and parsed version from the settings with fixed texts; a version that
 * does not parse yields the parse error and no identity.
 */
#include "manifest/package_identity.h"

namespace ormel::manifest {

std::expected<PackageIdentity, semver::parse_error> make_package_identity(const Settings& settings) {
    auto version = semver::parse(settings.identity.version);
    if (!version) return std::unexpected(version.error());
    return PackageIdentity{
        .name = settings.identity.product_name,
        .version = std::move(*version),
        .authors = "Ormel Coaching",
        .description = "Enveloppe de bureau Ormel Coaching",
        .package_name = "ormel-desktop",
    };
}

}  // namespace ormel::manifest
