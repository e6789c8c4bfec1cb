#pragma once
// The program's setup hook: the one window it ever opens.

#include <expected>
#include <string>
#include <vector>

#include "host/host.h"
#include "shell/app.h"
#include "url/url.h"

namespace ormel::main_window {

inline constexpr std::string_view label = "main";
inline constexpr std::string_view title = "Ormel Coaching";
inline constexpr host::size inner_size{1280, 840};
inline constexpr host::size min_inner_size{900, 600};

/// Creates the window labelled `main` whose web view loads `start_url`, with the navigation and
/// new-window callbacks attached. Addresses handed to the desktop start their handler without the
/// variables named in `withheld_from_handlers`. Returns the creation error unchanged.
[[nodiscard]] std::expected<void, shell::error> create_main_window(
    shell::app& app, const url::url& start_url, std::vector<std::string> withheld_from_handlers = {});

}  // namespace ormel::main_window
