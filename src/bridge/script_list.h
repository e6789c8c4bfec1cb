#pragma once
// The scripts every web view injects into each of its documents, in injection order, and the
// invoke initialization script among them, built once per launch.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "manifest/settings.h"
#include "support/error.h"

namespace ormel::bridge {

/// The operating-system name the page scripts see on this platform.
inline constexpr std::string_view os_name = "linux";

/// The page global through which the shell delivers events to a page's listeners.
inline constexpr std::string_view listeners_function_global = "__internal_unstable_listeners_function_id__";
/// The page global that holds a page's listener records, per event name and event id.
inline constexpr std::string_view listeners_object_global = "__internal_unstable_listeners_object_id__";

/// The script that defines the bridge's `postMessage` member, with `invoke_key` bound to a local
/// constant of the script (never to a page global). An error when a value cannot be written into
/// the script.
[[nodiscard]] std::expected<std::string, support::error> invoke_initialization_script(std::string_view invoke_key,
                                                                                      std::string_view os_name);

/// The settings of one web view that change its scripts.
struct webview_script_settings {
    bool https_scheme = false;  ///< the program's schemes are reached over https on windows and android
    bool zoom_hotkeys = false;  ///< adds the zoom-hotkeys script at the end of the list
};

/// What the script list of one web view is made from.
struct script_list_inputs {
    std::string_view window_label;
    std::string_view webview_label;
    webview_script_settings settings;
    bool freeze_prototype = false;                         ///< the manifest's freeze-prototype setting
    std::span<const host::user_script> extension_scripts;  ///< in the shell's extension order
    std::span<const host::user_script> extra_scripts;      ///< the web view's own, in their order
    std::string_view invoke_initialization;                ///< as built by invoke_initialization_script
    /// The manifest's bridge pattern, which the pattern piece names to the page.
    manifest::bridge_pattern pattern = manifest::bridge_pattern::brownfield;
    std::string_view os_name = bridge::os_name;
};

/// The scripts of one web view, in injection order after the host's own channel script: the
/// declaration, the invoke initialization, the metadata with both labels, the bootstrap, each
/// extension script wrapped in its own function, the extra scripts, and the zoom hotkeys when
/// that setting is on. The bridge's own scripts are main-frame-only; the others keep their flag.
/// An error when a label or a value cannot be written into a script.
[[nodiscard]] std::expected<std::vector<host::user_script>, support::error> build_script_list(
    const script_list_inputs& inputs);

}  // namespace ormel::bridge
