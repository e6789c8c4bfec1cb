// What the program makes of the session's bus addresses: which reach a bus as far as the file
// system tells, and what it changes in the environment for a run.

#include "host/gtk/session_bus.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "row_name.h"

namespace {

namespace session_bus = ormel::host::gtk::session_bus;
using ormel::test_support::row_name;

// The only sockets that exist for these tests. One path has a space in it, so that an escaped
// address has something to match.
const std::set<std::string> sockets{"/run/user/1000/bus", "/run/user/1000/at-spi/bus_0", "/tmp/with space"};

// Passed to the code under test in place of a file system check, which keeps the results
// independent of the machine's own buses.
bool socket_exists(const std::string& path) { return sockets.contains(path); }

struct address_case {
    const char* name;
    std::string address;
    bool reachable;
};

class addresses : public testing::TestWithParam<address_case> {};

// An address may list several entries separated by semicolons, and one that can be reached is
// enough: a missing /gone followed by the user bus gives true.
TEST_P(addresses, reach_a_bus_when_some_entry_can) {
    EXPECT_EQ(session_bus::reachable(GetParam().address, &socket_exists), GetParam().reachable);
}

// Only unix paths are looked up, after decoding, so %20 finds the path with a space and the
// cut-off %2 fails. Abstract and tcp entries have no file to look for and are accepted as they
// are. The overlong row begins with a reachable entry and is padded beyond longest_address, so its
// false can only come from the length.
INSTANTIATE_TEST_SUITE_P(
    rows, addresses,
    testing::Values(address_case{"socket_there", "unix:path=/run/user/1000/at-spi/bus_0,guid=0123abcd", true},
                    address_case{"socket_gone", "unix:path=/run/user/1000/at-spi/bus_1,guid=0123abcd", false},
                    address_case{"folder_gone", "unix:path=/tmp/gone/bus", false},
                    address_case{"guid_first", "unix:guid=0123,path=/run/user/1000/bus", true},
                    address_case{"escaped_path", "unix:path=/tmp/with%20space", true},
                    address_case{"broken_escape", "unix:path=/tmp/with%2", false},
                    address_case{"second_entry_reaches", "unix:path=/gone;unix:path=/run/user/1000/bus", true},
                    address_case{"abstract_socket_on_trust", "unix:abstract=/tmp/dbus-XYZ,guid=1", true},
                    address_case{"tcp_on_trust", "tcp:host=127.0.0.1,port=4000", true},
                    address_case{"empty", "", false}, address_case{"no_transport", "path=/run/user/1000/bus", false},
                    address_case{"empty_path", "unix:path=", false},
                    address_case{"overlong",
                                 "unix:path=/run/user/1000/bus;" + std::string(session_bus::longest_address, ';'),
                                 false}),
    row_name);

using environment = std::map<std::string, std::string, std::less<>>;

// Runs the real choice with a map as the environment and the fixed socket list as the file system.
session_bus::choice choose(const environment& variables) {
    return session_bus::choose(
        [&](std::string_view name) -> std::optional<std::string> {
            // The map's transparent comparison lets find take the string_view without building a
            // string first.
            const auto it = variables.find(name);
            return it == variables.end() ? std::nullopt : std::optional(it->second);
        },
        &socket_exists);
}

const std::string gone = "unix:path=/run/user/1000/at-spi/bus_9";

// Covers a bus named by its address and one found as "bus" in the runtime folder: /run/user/1000
// leads to /run/user/1000/bus, which is in the list. An unchanged session equals a default-made
// choice, with nothing to unset and no lines.
TEST(session_bus_choice, a_usable_session_changes_nothing) {
    EXPECT_EQ(choose({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}), session_bus::choice{});
    EXPECT_EQ(choose({{"XDG_RUNTIME_DIR", "/run/user/1000"}}), session_bus::choice{});
    EXPECT_EQ(choose({{"XDG_RUNTIME_DIR", "/run/user/1000"},
                      {"AT_SPI_BUS_ADDRESS", "unix:path=/run/user/1000/at-spi/bus_0"}}),
              session_bus::choice{});
}

// The session bus itself is reachable here, so only the stale address goes and the toolkit's
// accessibility setting is left alone.
TEST(session_bus_choice, an_accessibility_bus_that_is_gone_is_dropped_with_one_line) {
    const auto chosen = choose({{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"AT_SPI_BUS_ADDRESS", gone}});
    EXPECT_EQ(chosen.to_unset, std::vector<std::string>{"AT_SPI_BUS_ADDRESS"});
    EXPECT_FALSE(chosen.toolkit_accessibility);
    ASSERT_EQ(chosen.lines.size(), 1u);
    EXPECT_NE(chosen.lines[0].find(gone), std::string::npos) << chosen.lines[0];
}

TEST(session_bus_choice, without_a_session_bus_accessibility_is_off_unless_the_user_chose) {
    // No variables at all; a runtime folder without a bus; a session address that is gone, which
    // counts even though the runtime folder has a working bus; and a stale accessibility address
    // with no session bus.
    for (const environment& variables : {environment{}, environment{{"XDG_RUNTIME_DIR", "/run/user/1001"}},
                                         environment{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1001/bus"},
                                                     {"XDG_RUNTIME_DIR", "/run/user/1000"}},
                                         environment{{"AT_SPI_BUS_ADDRESS", gone}}}) {
        const auto chosen = choose(variables);
        EXPECT_EQ(chosen.toolkit_accessibility, std::optional<std::string>("none"));
        // Looks at the last line only, since other lines may come before it.
        EXPECT_EQ(chosen.lines.back(), "ormel-desktop: no session bus; accessibility is off for this run");
    }
    // A usable accessibility bus needs no session bus; the user's own backend stays.
    EXPECT_EQ(choose({{"AT_SPI_BUS_ADDRESS", "unix:path=/run/user/1000/at-spi/bus_0"}}), session_bus::choice{});
    EXPECT_EQ(choose({{"GTK_A11Y", "atspi"}}), session_bus::choice{});
}

}  // namespace
