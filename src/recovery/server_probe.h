#pragma once
// While the window's offline page waits for a server, the program asks that server now and then
// whether it answers again (one connection attempt, nothing sent), and loads the page as soon as
// it does: the page's own retries grow to a minute apart, a server that is back should not wait
// that long to be seen.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recovery/own_page.h"

namespace ormel::recovery {

/// The pause between the end of one attempt and the start of the next.
inline constexpr std::chrono::seconds probe_interval{3};
/// How long one attempt may take before it counts as no answer.
inline constexpr std::chrono::seconds probe_timeout{5};

/// The server to ask: a host name or address (an IPv6 address without brackets) and a port.
struct probe_target {
    std::string host;
    std::uint16_t port = 0;
    friend bool operator==(const probe_target&, const probe_target&) = default;
};

/// The server to ask while `address` cannot be reached for `cause`: the address's host and port,
/// or its scheme's default port. Nothing for a certificate problem (the server does answer, and
/// only the user's Retry asks again), nor for an address that is not http or https with a host.
[[nodiscard]] std::optional<probe_target> probe_target_for(load_failure cause, std::string_view address);

/// When an answer of the server leads to a load. A server can accept connections and still fail
/// the page (it closes them at once, say): then a load for every answer would ask for the page
/// every few seconds. So after an answer, the next failure waits for the page's own retry (or the
/// user's, or the network's return) before the server is asked again.
class probe_schedule {
public:
    /// The offline page shows for `cause`: whether to ask the server from now on.
    [[nodiscard]] bool ask_while_offline(load_failure cause) const noexcept {
        return cause != load_failure::certificate && !m_answered;
    }
    /// The server answered: load the page now.
    void on_answer() noexcept { m_answered = true; }
    /// The page was asked for again by other means, or it is back: the server may be asked again.
    void on_retry() noexcept { m_answered = false; }

private:
    bool m_answered = false;
};

}  // namespace ormel::recovery
