#pragma once
// The page helper scripts the shell's own extensions give every document (window dragging,
// printing, the path constants, links for a new browsing context), and the script the shell
// evaluates for each press and release of a mouse's back and forward buttons.

#include <expected>
#include <string>
#include <string_view>

#include "host/host.h"
#include "support/error.h"

namespace ormel::bridge {

/// The path separator and list delimiter pages see under `plugins.path`.
inline constexpr std::string_view path_separator = "/";
inline constexpr std::string_view path_delimiter = ":";

/// The drag-region script of the window family, for the operating system `os_name`.
[[nodiscard]] std::expected<std::string, support::error> drag_region_script(std::string_view os_name);
/// The print override of the web-view family.
[[nodiscard]] std::expected<std::string, support::error> print_script(std::string_view os_name);
/// The path family's script: `plugins.path` with `sep` and `delimiter`, read-only.
[[nodiscard]] std::expected<std::string, support::error> path_constants_script(std::string_view os_name);
/// The link-opening extension's script: links meant for a new browsing context go outside.
[[nodiscard]] std::string link_click_script();

/// The script that hands `event` to the page as a `mousedown` or `mouseup` of button 3 (back) or
/// 4 (forward) and steps the history on an uncancelled release.
[[nodiscard]] std::expected<std::string, support::error> history_button_script(const host::history_button_event& event);

}  // namespace ormel::bridge
