#pragma once
// The shell's built-in extensions, registered after the program's own: the command families and
// the channel that pages fetch large messages from.

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/event_extension.h"
#include "shell/extension.h"

namespace ormel::shell {

/// The name of the extension that serves the channel fetch.
inline constexpr std::string_view channel_extension_name = "__SHELL_CHANNEL__";

/// One built-in extension: its name and what makes it. Without a factory the family is only its
/// name: every command of it is answered "Command <command> not found".
struct builtin_extension {
    std::string_view name;
    std::unique_ptr<extension> (*make)() = nullptr;
};

/// The channel extension: serves `fetch` from the application's channel data queue.
[[nodiscard]] std::unique_ptr<extension> make_channel_extension();

/// The built-in extensions, in registration order.
inline constexpr std::array builtin_extensions{
    builtin_extension{"path"},
    builtin_extension{"event", &make_event_extension},
    builtin_extension{"window"},
    builtin_extension{"webview"},
    builtin_extension{"app"},
    builtin_extension{"menu"},
    builtin_extension{"image"},
    builtin_extension{"resources"},
    builtin_extension{channel_extension_name, &make_channel_extension},
};

/// Makes every built-in extension, in table order.
[[nodiscard]] std::vector<std::unique_ptr<extension>> make_builtin_extensions();

}  // namespace ormel::shell
