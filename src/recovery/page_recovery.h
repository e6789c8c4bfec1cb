#pragma once
// What a web view shows when its page cannot be: a lost web process is reloaded after a short
// pause until it has ended too often (then the window's own "stopped" page stays), and a main
// frame that cannot be reached for a network reason gets the window's own offline page, which
// tries again by itself when the network comes back and at growing intervals, and as soon as the
// server, asked every few seconds, accepts a connection again. The platform reports the facts;
// every answer is asked of it through the host.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "host/host.h"
#include "recovery/crash_bound.h"
#include "recovery/own_page.h"
#include "recovery/server_probe.h"

namespace ormel::recovery {

class page_recovery {
public:
    using clock = std::chrono::steady_clock;

    /// Recovers the web view labelled `webview` through `platform`, which outlives it. `now`
    /// reads the clock (a test gives its own).
    page_recovery(host::host& platform, std::string webview, std::function<clock::time_point()> now = clock::now);
    /// Cancels every timer and probe still pending.
    ~page_recovery();
    page_recovery(const page_recovery&) = delete;
    page_recovery& operator=(const page_recovery&) = delete;

    /// The view's web process ended.
    void on_process_ended();
    /// A main-frame load failed for a reason of the network's: the offline page stands in.
    void on_load_failed(const host::load_failure_report& report);
    /// The desktop's network became available, or stopped being.
    void on_network_changed(bool available);
    /// The user asked for a page: the count of lost web processes starts afresh.
    void on_user_navigation() { m_crashes.on_user_acted(); }
    /// A document committed in the view's main frame.
    void on_document_started();

private:
    void on_reload_due();
    void show(const std::string& html, const std::string& address);
    void ask_again();
    void on_retry_due();
    void start_retry(std::chrono::milliseconds delay);
    void cancel_retry();
    void start_probing(load_failure cause);
    void schedule_probe();
    void on_probe_due();
    void on_probe_answer(bool accepted);
    void stop_probing();

    host::host& m_platform;
    std::string m_webview;
    std::function<clock::time_point()> m_now;
    // The own pages' words in the session's language.
    support::translator m_translate;
    crash_bound m_crashes;
    host::pending_id m_reload_timer = 0;
    host::pending_id m_retry_timer = 0;
    unsigned m_retry_attempt = 0;
    // When the unreachable address was last asked for.
    clock::time_point m_last_attempt{};
    // The address the offline page stands for, and why; empty while a real page shows.
    std::string m_unreachable;
    std::optional<load_failure> m_cause;
    // The address of the last document of the application that committed: the view forgets its
    // address when its process is gone before the load has committed.
    std::string m_last_address;
    // The next commit is the window's own page, not a document of the hosted application.
    bool m_own_page_pending = false;
    // Asking the server while the offline page shows: the server, the pause before the next
    // attempt, and the attempt under way (at most one).
    probe_schedule m_probes;
    std::optional<probe_target> m_probe_target;
    host::pending_id m_probe_timer = 0;
    host::pending_id m_probe_attempt = 0;
};

}  // namespace ormel::recovery
