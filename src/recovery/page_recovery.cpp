#include "recovery/page_recovery.h"

#include <cstdio>
#include <utility>

#include "recovery/retry_delay.h"

namespace ormel::recovery {

namespace {

[[nodiscard]] std::chrono::milliseconds in_milliseconds(page_recovery::clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

}  // namespace

page_recovery::page_recovery(host::host& platform, std::string webview, std::function<clock::time_point()> now)
    : m_platform(platform),
      m_webview(std::move(webview)),
      m_now(std::move(now)),
      m_translate([&platform](std::string_view text) { return platform.translate(text); }) {}

page_recovery::~page_recovery() {
    if (m_reload_timer != 0) m_platform.cancel_timer(m_reload_timer);
    if (m_retry_timer != 0) m_platform.cancel_timer(m_retry_timer);
    if (m_probe_timer != 0) m_platform.cancel_timer(m_probe_timer);
    if (m_probe_attempt != 0) m_platform.cancel_probe(m_probe_attempt);
}

void page_recovery::show(const std::string& html, const std::string& address) {
    m_own_page_pending = true;
    // The page stands in for `address`: its button's reload asks for that address again.
    static_cast<void>(m_platform.show_own_page(m_webview, html, address));
}

// ---- A lost web process -----------------------------------------------------------------------

// The end is counted when the pause is over, so that ends in quick succession (a replacement
// process that dies while it starts) make one reload, not one each.
void page_recovery::on_process_ended() {
    if (m_reload_timer != 0) return;
    m_reload_timer = m_platform.start_timer(in_milliseconds(crash_bound::reload_delay), [this] { on_reload_due(); });
}

void page_recovery::on_reload_due() {
    m_reload_timer = 0;
    std::string address = m_platform.current_url(m_webview);
    if (address.empty()) address = m_last_address;
    if (m_crashes.on_process_ended(m_now()) == crash_bound::action::reload) {
        static_cast<void>(m_platform.reload(m_webview));
        return;
    }
    std::fprintf(stderr, "ormel-desktop: the page stopped working %zu times within %lld s; not reloading %s\n",
                 crash_bound::limit,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(crash_bound::span).count()),
                 address.c_str());
    cancel_retry();
    stop_probing();
    show(stopped_page(address, m_translate), address);
}

// ---- A page that cannot be reached ------------------------------------------------------------

void page_recovery::on_load_failed(const host::load_failure_report& report) {
    // A name that cannot be resolved, or a route that is missing, is the network's absence when
    // the desktop says there is none.
    const load_failure cause = report.cause != load_failure::certificate && !report.network_available
                                   ? load_failure::no_network
                                   : report.cause;
    if (report.url != m_unreachable || cause != m_cause) {
        std::fprintf(stderr, "ormel-desktop: cannot reach %s: %s (%s)\n", report.url.c_str(),
                     std::string(cause_text(cause)).c_str(), report.detail.c_str());
    }
    cancel_retry();
    if (report.url != m_unreachable) m_last_attempt = m_now();
    m_unreachable = report.url;
    m_cause = cause;
    show(offline_page(cause, m_unreachable, m_translate), m_unreachable);
    start_probing(cause);
    // A certificate does not mend itself: only the user's Retry asks again.
    if (cause == load_failure::certificate) return;
    start_retry(retry_delay(m_retry_attempt++));
}

void page_recovery::on_network_changed(bool available) {
    if (!available || m_unreachable.empty() || m_cause == load_failure::certificate) return;
    // The network is back: try again at once, the back-off starting afresh, but never sooner than
    // the shortest delay after the last try (a network comes back in several reports).
    cancel_retry();
    m_retry_attempt = 0;
    const auto since = m_now() - m_last_attempt;
    const clock::duration shortest = shortest_retry_delay;
    start_retry(since >= shortest ? std::chrono::milliseconds(0) : in_milliseconds(shortest - since));
}

void page_recovery::on_document_started() {
    if (std::exchange(m_own_page_pending, false)) return;
    // A document of the application is back: the offline page is over.
    if (std::string address = m_platform.current_url(m_webview); !address.empty()) m_last_address = std::move(address);
    cancel_retry();
    stop_probing();
    m_probes.on_retry();
    m_unreachable.clear();
    m_cause.reset();
    m_retry_attempt = 0;
}

void page_recovery::ask_again() {
    m_last_attempt = m_now();
    static_cast<void>(m_platform.navigate(m_webview, m_unreachable));
}

void page_recovery::start_retry(std::chrono::milliseconds delay) {
    m_retry_timer = m_platform.start_timer(delay, [this] { on_retry_due(); });
}

void page_recovery::cancel_retry() {
    if (m_retry_timer != 0) m_platform.cancel_timer(std::exchange(m_retry_timer, 0));
}

void page_recovery::on_retry_due() {
    m_retry_timer = 0;
    if (m_unreachable.empty()) return;
    m_probes.on_retry();
    ask_again();
}

// ---- Asking the server ------------------------------------------------------------------------

void page_recovery::start_probing(load_failure cause) {
    if (!m_probes.ask_while_offline(cause)) {
        stop_probing();
        return;
    }
    auto target = probe_target_for(cause, m_unreachable);
    if (target != m_probe_target) {
        stop_probing();
        m_probe_target = std::move(target);
    }
    schedule_probe();
}

void page_recovery::schedule_probe() {
    if (m_probe_timer != 0 || m_probe_attempt != 0 || !m_probe_target) return;
    m_probe_timer = m_platform.start_timer(probe_interval, [this] { on_probe_due(); });
}

void page_recovery::on_probe_due() {
    m_probe_timer = 0;
    if (!m_probe_target || m_unreachable.empty()) return;
    m_probe_attempt = m_platform.probe_server(m_probe_target->host, m_probe_target->port, probe_timeout,
                                              [this](bool accepted) { on_probe_answer(accepted); });
}

void page_recovery::on_probe_answer(bool accepted) {
    m_probe_attempt = 0;
    if (!accepted || m_unreachable.empty()) {
        schedule_probe();
        return;
    }
    std::fprintf(stderr, "ormel-desktop: the server of %s answers again\n", m_unreachable.c_str());
    m_probes.on_answer();
    m_probe_target.reset();
    cancel_retry();
    ask_again();
}

void page_recovery::stop_probing() {
    if (m_probe_timer != 0) m_platform.cancel_timer(std::exchange(m_probe_timer, 0));
    if (m_probe_attempt != 0) m_platform.cancel_probe(std::exchange(m_probe_attempt, 0));
    m_probe_target.reset();
}

}  // namespace ormel::recovery
