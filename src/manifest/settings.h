#pragma once
// The compiled-in settings of the application that the running program reads: identity,
// security and the About panel's credits.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ormel::manifest {

/// Who the application is.
struct identity_settings {
    std::string product_name;  ///< "Ormel"
    std::string version;       ///< "0.1.1"
    std::string identifier;    ///< "com.ormelcoaching.desktop"
};

/// How pages reach the shell: straight to the call transport (no isolation frame exists).
enum class bridge_pattern { brownfield };

/// What the embedded pages and the bridge's scripts are served with.
struct security_settings {
    std::optional<std::string> content_security_policy;  ///< absent: pages get no policy header
    bool freeze_prototype = false;                       ///< off: the bootstrap leaves the prototypes as they are
    bridge_pattern pattern = bridge_pattern::brownfield;
    std::optional<std::map<std::string, std::string>> headers;  ///< absent: no extra response headers
};

/// What the About panel credits; both absent, so it shows no rights and no author line.
struct bundle_settings {
    std::optional<std::string> publisher;
    std::optional<std::string> copyright;
};

/// The settings record of the manifest: the values the running program reads. The rest of what
/// a manifest may declare (windows, a tray icon, build and packaging values, per-extension
/// settings) is absent or empty for this program and read by nothing, so it is not carried.
struct Settings {
    identity_settings identity;
    security_settings security;
    bundle_settings bundle;
};

/// The compiled-in version text; checked against the semantic-version grammar at build time.
inline constexpr std::string_view compiled_version = "0.1.1";

/// The application's compiled-in settings, every value filled in.
[[nodiscard]] Settings make_settings();

}  // namespace ormel::manifest
