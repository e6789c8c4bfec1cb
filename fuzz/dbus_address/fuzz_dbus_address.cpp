// libFuzzer target for a bus address from the environment: no crash or sanitizer report; a path
// is only ever asked about when it is no longer than the address; an address that reaches a bus
// with every socket present still does when a second entry follows it; and the choice for the
// run drops the accessibility address exactly when it reaches nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "host/gtk/session_bus.h"

namespace {

namespace session_bus = ormel::host::gtk::session_bus;

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string address(reinterpret_cast<const char*>(data), size);
    const auto every = [&](const std::string& path) {
        require(path.size() <= address.size());
        return true;
    };
    const auto none = [](const std::string&) { return false; };
    const bool reached = session_bus::reachable(address, every);
    if (reached && address.size() + 12 <= session_bus::longest_address) {
        require(session_bus::reachable(address + ";unix:path=/", every));
    }
    const auto chosen = session_bus::choose(
        [&](std::string_view name) -> std::optional<std::string> {
            if (name == session_bus::accessibility_bus_variable) return address;
            return std::nullopt;
        },
        none);
    require(chosen.to_unset.empty() == session_bus::reachable(address, none));
    return 0;
}
