#include "manifest/settings.h"

#include "manifest/semver.h"

namespace ormel::manifest {

static_assert(semver::check(compiled_version).has_value(), "the compiled-in version must be a semantic version");

Settings make_settings() {
    Settings s;
    s.identity.product_name = "Ormel";
    s.identity.version = std::string(compiled_version);
    s.identity.identifier = "com.ormelcoaching.desktop";
    return s;
}

}  // namespace ormel::manifest
