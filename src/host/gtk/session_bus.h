#pragma once
// What the program makes of the session's bus addresses before the toolkit starts. An
// accessibility-bus address whose socket is gone stops the web engine's sandbox (it binds that
// socket into the page's process), so it is dropped for the run; without any session bus the
// toolkit's and the engine's accessibility would each report, on standard error, that they found
// none, so accessibility is turned off for the run instead, with one line of the program's own.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/environment.h"

namespace ormel::host::gtk::session_bus {

inline constexpr std::string_view accessibility_bus_variable = "AT_SPI_BUS_ADDRESS";
inline constexpr std::string_view session_bus_variable = "DBUS_SESSION_BUS_ADDRESS";
inline constexpr std::string_view runtime_dir_variable = "XDG_RUNTIME_DIR";
/// The toolkit's choice of accessibility backend, and the value that turns it off.
inline constexpr std::string_view toolkit_accessibility_variable = "GTK_A11Y";
inline constexpr std::string_view toolkit_accessibility_off = "none";

/// Longer than any address a bus hands out; a longer one is not used.
inline constexpr std::size_t longest_address = 16 * 1024;

/// Whether a socket is at a path.
using socket_test = std::function<bool(const std::string& path)>;

/// Whether a D-Bus address (entries separated by ";", each "transport:key=value,..." with
/// %-escaped bytes) may reach a bus: some entry does, as far as the file system can tell. A
/// "unix:path=" entry reaches it when its socket exists; any other transport is taken on trust.
/// An empty, malformed or overlong address reaches nothing.
[[nodiscard]] bool reachable(std::string_view address, const socket_test& socket_exists);

/// What to change in the environment for this run, and the line that says so.
struct choice {
    std::vector<std::string> to_unset;
    std::optional<std::string> toolkit_accessibility;  ///< the value to set, if any
    std::vector<std::string> lines;                    ///< for standard error, each without newline
    friend bool operator==(const choice&, const choice&) = default;
};

/// The accessibility-bus address is dropped when it reaches nothing. When neither a session bus
/// nor a usable accessibility bus remains, accessibility is turned off, unless the user has
/// chosen the toolkit's backend. A session bus is there when its variable reaches one, or, with
/// the variable unset, when the runtime folder holds the bus's socket.
[[nodiscard]] choice choose(const support::environment_getter& environment, const socket_test& socket_exists);

/// Whether `path` is a socket.
[[nodiscard]] bool socket_at(const std::string& path);

/// Applies `chosen` to the process environment and writes its lines. Call it before the
/// toolkit starts and before any other thread exists.
void apply(const choice& chosen);

}  // namespace ormel::host::gtk::session_bus
