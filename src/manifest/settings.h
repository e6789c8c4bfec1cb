#pragma once
// The compiled-in settings of the application: identity, application, security, build,
// packaging and extension settings.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ormel::manifest {

/// Who the application is.
struct identity_settings {
    std::string product_name;                     ///< "Ormel"
    std::optional<std::string> main_binary_name;  ///< absent
    std::string version;                          ///< "0.1.1"
    std::string identifier;                       ///< "com.ormelcoaching.desktop"
    std::optional<std::string> schema;            ///< absent
};

/// A window the manifest declares (the list is empty: the program creates its window in code).
struct window_settings {
    std::string label;
};

/// How pages reach the shell: straight to the call transport, or through an isolation frame.
enum class bridge_pattern { brownfield, isolation };

struct app_settings {
    std::vector<window_settings> windows;  ///< empty
    bool tray_icon = false;                ///< no status-bar icon
    bool macos_private_api = false;
    bool with_global_interface = false;  ///< no global script interface in pages
    bool linux_app_id = false;
};

/// The asset-file protocol: serving local files outside the embedded asset table.
struct asset_protocol_settings {
    bool enabled = false;
    std::vector<std::string> scope;  ///< empty
};

struct security_settings {
    std::optional<std::string> content_security_policy;      ///< absent
    std::optional<std::string> dev_content_security_policy;  ///< absent
    bool freeze_prototype = false;
    bridge_pattern pattern = bridge_pattern::brownfield;
    std::vector<std::string> capabilities;                      ///< empty: no page gets any command
    std::optional<std::map<std::string, std::string>> headers;  ///< absent
    asset_protocol_settings asset_protocol;
};

struct build_settings {
    /// The frontend directory, relative to the folder of the manifest's source.
    std::string frontend_dist;           ///< "../ui"
    std::optional<std::string> dev_url;  ///< absent: local pages always come embedded
    std::optional<std::string> before_dev_command;
    std::optional<std::string> before_build_command;
    std::optional<std::string> before_bundle_command;
    std::optional<std::string> runner;
    std::vector<std::string> features;
    std::vector<std::string> additional_watch_folders;
};

struct point {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

struct disk_image_settings {
    std::uint32_t window_width = 0;
    std::uint32_t window_height = 0;
    point app_position;
    point applications_folder_position;
};

/// Read only by a packaging tool; the running program never looks at these.
struct bundle_settings {
    std::vector<std::string> icons;
    std::string macos_minimum_system_version;  ///< "10.13"
    disk_image_settings macos_disk_image;
    std::string rpm_release;                    ///< "1"
    std::string ios_minimum_system_version;     ///< "15.0"
    std::uint32_t android_min_sdk_version = 0;  ///< 24
    std::optional<std::string> publisher;
    std::optional<std::string> copyright;
    std::optional<std::string> license;
    std::optional<std::string> homepage;
    std::optional<std::string> category;
    std::optional<std::string> short_description;
    std::optional<std::string> long_description;
    std::vector<std::string> external_binaries;
    std::vector<std::string> resources;
    std::vector<std::string> file_associations;
};

/// The settings record of the manifest.
struct Settings {
    identity_settings identity;
    app_settings app;
    security_settings security;
    build_settings build;
    bundle_settings bundle;
    /// Settings per extension name; empty, so every extension uses its own defaults.
    std::map<std::string, nlohmann::json> extensions;
};

/// The compiled-in version text; checked against the semantic-version grammar at build time.
inline constexpr std::string_view compiled_version = "0.1.1";

/// The application's compiled-in settings, every value filled in.
[[nodiscard]] Settings make_settings();

}  // namespace ormel::manifest
