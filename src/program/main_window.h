#pragma once
// The program's setup hook: the one window it ever opens.

#include <expected>
#include <string_view>

#include "host/host.h"
#include "shell/app.h"
#include "support/error.h"
#include "url/url.h"

namespace ormel::program {

inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view main_window_title = "Ormel Coaching";
inline constexpr host::size main_window_size{1280, 840};
inline constexpr host::size main_window_min_size{900, 600};

/// Creates the window labelled `main` whose web view loads `start_url`, with the navigation,
/// new-window and capture callbacks attached. Returns the creation error unchanged.
[[nodiscard]] std::expected<void, support::error> create_main_window(shell::app& app, const url::url& start_url);

}  // namespace ormel::program
