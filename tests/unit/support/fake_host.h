#pragma once
// A host that records what the core asks of it, for fast tests of the core. run() calls the
// ready callback, then runs whatever was posted, as a loop would.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace ormel::test_support {

namespace h = ormel::host;

class fake_host : public h::host {
public:
    struct window {
        h::window_options options;
        h::webview_options webview;
        h::window_events events;
    };

    /// A timer the core started and has neither run nor cancelled.
    struct timer {
        h::pending_id id = 0;
        std::chrono::milliseconds delay{0};
        h::task work;
    };
    /// A server probe whose answer has not been given.
    struct probe {
        h::pending_id id = 0;
        std::string server;
        std::uint16_t port = 0;
        std::move_only_function<void(bool)> answered;
    };
    // Declared before the windows: a core object that a window's callbacks hold cancels its
    // timers and probes as the windows go.
    std::vector<timer> timers;
    std::vector<probe> probes;
    /// Own pages shown: web view, html, the address it stands for.
    struct own_page {
        std::string webview;
        std::string html;
        std::string url;
    };
    std::vector<own_page> own_pages;
    std::vector<std::string> reloads;  // web view
    /// What current_url answers, by web view; none: empty.
    std::map<std::string, std::string, std::less<>> current_urls;

    std::vector<window> windows;
    std::vector<std::pair<std::string, std::string>> navigations;  // web view, url
    std::vector<std::pair<std::string, std::string>> scripts;      // web view, script
    std::vector<std::string> schemes;
    /// The handler of each registered scheme, to play the engine's requests.
    std::map<std::string, h::scheme_handler, std::less<>> scheme_handlers;
    int runs = 0;
    int quits = 0;
    int menus_installed = 0;
    /// What was handed to the desktop's default handler, in order.
    std::vector<std::string> opened;
    /// The name the desktop shows for the program: none, as for an uninstalled build.
    std::string name;
    /// When set, the next create_window fails with this description.
    std::optional<std::string> fail_next_create;

    int run(std::function<void()> on_ready) override {
        ++runs;
        if (on_ready) on_ready();
        run_posted();
        return 0;
    }
    void quit() override { ++quits; }
    void post(h::task work) override {
        std::lock_guard lock(m_lock);
        m_posted.push_back(std::move(work));
    }
    /// Runs posted tasks until none is left; returns how many ran.
    int run_posted() {
        int ran = 0;
        for (;;) {
            h::task work;
            {
                std::lock_guard lock(m_lock);
                if (m_posted.empty()) return ran;
                work = std::move(m_posted.front());
                m_posted.pop_front();
            }
            work();
            ++ran;
        }
    }
    std::expected<void, ormel::support::error> register_scheme(std::string scheme, h::scheme_options,
                                                               h::scheme_handler handler) override {
        scheme_handlers[scheme] = std::move(handler);
        schemes.push_back(std::move(scheme));
        return {};
    }
    std::expected<void, ormel::support::error> create_window(h::window_options options, h::webview_options webview,
                                                             h::window_events events) override {
        if (fail_next_create) {
            auto description = std::move(*fail_next_create);
            fail_next_create.reset();
            return std::unexpected(ormel::support::error{std::move(description)});
        }
        windows.push_back({std::move(options), std::move(webview), std::move(events)});
        return {};
    }
    std::expected<void, ormel::support::error> navigate(std::string_view webview, std::string_view url) override {
        if (!find_webview(webview)) return std::unexpected(ormel::support::error{"no such web view"});
        navigations.emplace_back(webview, url);
        return {};
    }
    std::expected<void, ormel::support::error> evaluate_script(std::string_view webview, std::string script) override {
        if (!find_webview(webview)) return std::unexpected(ormel::support::error{"no such web view"});
        scripts.emplace_back(webview, std::move(script));
        return {};
    }
    std::expected<void, ormel::support::error> reload(std::string_view webview) override {
        reloads.emplace_back(webview);
        return {};
    }
    std::expected<void, ormel::support::error> show_own_page(std::string_view webview, std::string_view html,
                                                             std::string_view url) override {
        own_pages.push_back({std::string(webview), std::string(html), std::string(url)});
        return {};
    }
    std::string current_url(std::string_view webview) override {
        auto it = current_urls.find(webview);
        return it == current_urls.end() ? std::string() : it->second;
    }
    h::pending_id start_timer(std::chrono::milliseconds delay, h::task work) override {
        timers.push_back({++m_last_id, delay, std::move(work)});
        return m_last_id;
    }
    void cancel_timer(h::pending_id id) override {
        std::erase_if(timers, [id](const timer& t) { return t.id == id; });
    }
    h::pending_id probe_server(std::string server, std::uint16_t port, std::chrono::seconds,
                               std::move_only_function<void(bool)> answered) override {
        probes.push_back({++m_last_id, std::move(server), port, std::move(answered)});
        return m_last_id;
    }
    void cancel_probe(h::pending_id id) override {
        std::erase_if(probes, [id](const probe& p) { return p.id == id; });
    }
    /// Runs the pending timer that was started first, as the loop would once its delay is over;
    /// returns its delay.
    std::chrono::milliseconds run_next_timer() {
        auto t = std::move(timers.front());
        timers.erase(timers.begin());
        t.work();
        return t.delay;
    }
    /// Runs the pending timer that was started last; returns its delay.
    std::chrono::milliseconds run_last_timer() {
        auto t = std::move(timers.back());
        timers.pop_back();
        t.work();
        return t.delay;
    }
    /// Gives the first pending probe its answer.
    void answer_probe(bool accepted) {
        auto p = std::move(probes.front());
        probes.erase(probes.begin());
        p.answered(accepted);
    }
    std::expected<void, ormel::support::error> close_window(std::string_view label) override { return destroy(label); }
    std::expected<void, ormel::support::error> minimize_window(std::string_view) override { return {}; }
    std::expected<void, ormel::support::error> toggle_maximize_window(std::string_view) override { return {}; }
    std::expected<void, ormel::support::error> toggle_fullscreen_window(std::string_view) override { return {}; }
    std::expected<void, ormel::support::error> install_menu(const menu::menu_bar&) override {
        ++menus_installed;
        return {};
    }
    void show_about(const menu::about_metadata&) override {}
    std::expected<void, ormel::support::error> open_with_default_handler(std::string_view url) override {
        opened.emplace_back(url);
        return {};
    }
    std::string desktop_name() const override { return name; }
    std::string accelerator_text(const menu::shortcut& combination) const override {
        return std::string(combination.key);
    }

    /// The window as the platform destroys it: gone, and the core told so.
    std::expected<void, ormel::support::error> destroy(std::string_view label) {
        auto it = std::ranges::find_if(windows, [&](const window& w) { return w.options.label == label; });
        if (it == windows.end()) return std::unexpected(ormel::support::error{"no such window"});
        auto events = std::move(it->events);
        windows.erase(it);
        if (events.on_destroyed) events.on_destroyed();
        return {};
    }

    [[nodiscard]] window* find_webview(std::string_view label) {
        auto it = std::ranges::find_if(windows, [&](const window& w) { return w.webview.label == label; });
        return it == windows.end() ? nullptr : &*it;
    }

private:
    std::mutex m_lock;
    std::deque<h::task> m_posted;
    h::pending_id m_last_id = 0;
};

}  // namespace ormel::test_support
