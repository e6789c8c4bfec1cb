#pragma once
// The shell's built-in extensions, registered after the program's own: the command families and
// the channel that pages fetch large messages from.

#include <array>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_scripts.h"
#include "bridge/script_list.h"
#include "support/error.h"

#include "shell/event_extension.h"
#include "shell/extension.h"

namespace ormel::shell {

/// The name of the extension that serves the channel fetch.
inline constexpr std::string_view channel_extension_name = "__SHELL_CHANNEL__";

/// One built-in extension: its name, what makes it and the page script of a family without a
/// factory. Without a factory the family is only its name (and its page script): every command
/// of it is answered "Command <command> not found".
struct builtin_extension {
    std::string_view name;
    std::unique_ptr<extension> (*make)() = nullptr;
    /// The family's page script for the operating system named, or null when it has none.
    std::expected<std::string, support::error> (*page_script)(std::string_view os_name) = nullptr;
};

/// The channel extension: serves `fetch` from the application's channel data queue.
[[nodiscard]] std::unique_ptr<extension> make_channel_extension();

/// The built-in extensions, in registration order.
inline constexpr std::array builtin_extensions{
    builtin_extension{"path", nullptr, &bridge::path_constants_script},
    builtin_extension{"event", &make_event_extension},
    builtin_extension{"window", nullptr, &bridge::drag_region_script},
    builtin_extension{"webview", nullptr, &bridge::print_script},
    builtin_extension{"app"},
    builtin_extension{"menu"},
    builtin_extension{"image"},
    builtin_extension{"resources"},
    builtin_extension{channel_extension_name, &make_channel_extension},
};

/// Makes every built-in extension, in table order, with the page scripts of the operating system
/// `os_name`. An error when a page script cannot be filled in.
[[nodiscard]] std::expected<std::vector<std::unique_ptr<extension>>, support::error> make_builtin_extensions(
    std::string_view os_name = bridge::os_name);

}  // namespace ormel::shell
