#pragma once
// The events the shell itself emits, by name, with the payload each carries.

#include <string_view>

#include <nlohmann/json.hpp>

#include "host/host.h"

namespace ormel::bridge::builtin_events {

inline constexpr std::string_view resize = "shell://resize";
inline constexpr std::string_view move = "shell://move";
inline constexpr std::string_view close_requested = "shell://close-requested";
inline constexpr std::string_view destroyed = "shell://destroyed";
inline constexpr std::string_view focus = "shell://focus";
inline constexpr std::string_view blur = "shell://blur";
inline constexpr std::string_view scale_change = "shell://scale-change";
inline constexpr std::string_view theme_changed = "shell://theme-changed";
inline constexpr std::string_view window_created = "shell://window-created";
inline constexpr std::string_view webview_created = "shell://webview-created";

/// { width, height }.
[[nodiscard]] nlohmann::json size_payload(host::physical_size size);
/// { x, y }.
[[nodiscard]] nlohmann::json position_payload(host::physical_position position);
/// { scaleFactor, size: { width, height } }.
[[nodiscard]] nlohmann::json scale_payload(double scale_factor, host::physical_size size);
/// "light" or "dark".
[[nodiscard]] nlohmann::json theme_payload(host::appearance now);
/// { label }.
[[nodiscard]] nlohmann::json label_payload(std::string_view label);

}  // namespace ormel::bridge::builtin_events
