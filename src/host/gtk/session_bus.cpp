/*
 * Works out from environment variables and a socket test which bus addresses may work, then
 * changes the process environment to match. The choice is made only through the two callables
 * passed in and comes back as a value; carrying it out is a separate step. An address is cut into
 * entries and an entry into key=value pairs, and one entry that may reach a bus is enough.
 */
#include "host/gtk/session_bus.h"

#include <glib.h>
#include <sys/stat.h>

#include <cstdio>

namespace ormel::host::gtk::session_bus {

namespace {

[[nodiscard]] int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value with its %-escapes decoded, or nothing when an escape is broken.
[[nodiscard]] std::optional<std::string> unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must lie inside the value. For "%2F" at i = 0, 0 + 2 < 3 holds and the byte
        // is 2 * 16 + 15 = 47, a slash; "%2" fails the test. The second digit is read only once
        // the first is valid.
        const int high = i + 2 < value.size() ? hex_digit(value[i + 1]) : -1;
        const int low = high >= 0 ? hex_digit(value[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Whether one entry ("transport:key=value,...") may reach a bus.
[[nodiscard]] bool entry_reachable(std::string_view entry, const socket_test& socket_exists) {
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (entry.substr(0, colon) != "unix") return true;
    std::string_view rest = entry.substr(colon + 1);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (!pair.starts_with("path=")) continue;
        const auto path = unescape(pair.substr(5));
        // The first path key settles the entry, and later pairs are not read. A broken escape or
        // an empty path makes it unreachable without asking socket_exists.
        return path && !path->empty() && socket_exists(*path);
    }
    // An abstract socket, or a folder a server listens in: nothing the file system can tell.
    return true;
}

}  // namespace

bool reachable(std::string_view address, const socket_test& socket_exists) {
    if (address.size() > longest_address) return false;
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        const std::string_view entry = address.substr(0, semicolon);
        // The npos case needs its own branch: npos + 1 wraps to 0, so the last entry would be
        // taken again and the loop would not end.
        address = semicolon == std::string_view::npos ? std::string_view{} : address.substr(semicolon + 1);
        if (!entry.empty() && entry_reachable(entry, socket_exists)) return true;
    }
    return false;
}

choice choose(const support::environment_getter& environment, const socket_test& socket_exists) {
    choice chosen;
    bool accessibility_bus = false;
    if (const auto address = environment(accessibility_bus_variable)) {
        accessibility_bus = reachable(*address, socket_exists);
        if (!accessibility_bus) {
            chosen.to_unset.emplace_back(accessibility_bus_variable);
            chosen.lines.push_back("ormel-desktop: ignoring " + std::string(accessibility_bus_variable) +
                                   ", whose bus cannot be reached: " +
                                   (address->size() > 200 ? address->substr(0, 200) + "..." : *address));
        }
    }
    bool session = false;
    // An address set to nothing counts as unset here and falls through to the runtime folder. One
    // that is set but reaches nothing does not fall through: session stays false.
    if (const auto address = environment(session_bus_variable); address && !address->empty()) {
        session = reachable(*address, socket_exists);
    } else if (const auto runtime = environment(runtime_dir_variable); runtime && !runtime->empty()) {
        session = socket_exists(*runtime + "/bus");
    }
    if (session || accessibility_bus || environment(toolkit_accessibility_variable)) return chosen;
    chosen.toolkit_accessibility = std::string(toolkit_accessibility_off);
    chosen.lines.emplace_back("ormel-desktop: no session bus; accessibility is off for this run");
    return chosen;
}

bool socket_at(const std::string& path) {
    struct stat st{};
    // stat follows symbolic links, so a link to a socket counts; a path that cannot be examined,
    // for whatever reason, counts as no socket.
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void apply(const choice& chosen) {
    for (const auto& name : chosen.to_unset) g_unsetenv(name.c_str());
    if (chosen.toolkit_accessibility) {
        g_setenv(std::string(toolkit_accessibility_variable).c_str(), chosen.toolkit_accessibility->c_str(), FALSE);
    }
    for (const auto& line : chosen.lines) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace ormel::host::gtk::session_bus
