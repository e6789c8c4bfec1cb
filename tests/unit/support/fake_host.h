#pragma once
// A host that records what the core asks of it, for fast tests of the core. run() calls the
// ready callback, then runs whatever was posted, as a loop would.

#include <algorithm>
#include <deque>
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

    std::vector<window> windows;
    std::vector<std::pair<std::string, std::string>> navigations;   // web view, url
    std::vector<std::pair<std::string, std::string>> scripts;       // web view, script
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
    std::expected<void, ormel::error> register_scheme(std::string scheme, h::scheme_options,
                                                     h::scheme_handler handler) override {
        scheme_handlers[scheme] = std::move(handler);
        schemes.push_back(std::move(scheme));
        return {};
    }
    std::expected<void, ormel::error> create_window(h::window_options options, h::webview_options webview,
                                                   h::window_events events) override {
        if (fail_next_create) {
            auto description = std::move(*fail_next_create);
            fail_next_create.reset();
            return std::unexpected(ormel::error{std::move(description)});
        }
        windows.push_back({std::move(options), std::move(webview), std::move(events)});
        return {};
    }
    std::expected<void, ormel::error> navigate(std::string_view webview, std::string_view url) override {
        if (!find_webview(webview)) return std::unexpected(ormel::error{"no such web view"});
        navigations.emplace_back(webview, url);
        return {};
    }
    std::expected<void, ormel::error> evaluate_script(std::string_view webview, std::string script) override {
        if (!find_webview(webview)) return std::unexpected(ormel::error{"no such web view"});
        scripts.emplace_back(webview, std::move(script));
        return {};
    }
    std::expected<void, ormel::error> close_window(std::string_view label) override { return destroy(label); }
    std::expected<void, ormel::error> minimize_window(std::string_view) override { return {}; }
    std::expected<void, ormel::error> toggle_maximize_window(std::string_view) override { return {}; }
    std::expected<void, ormel::error> toggle_fullscreen_window(std::string_view) override { return {}; }
    std::expected<void, ormel::error> install_menu(const menu::menu_bar&) override {
        ++menus_installed;
        return {};
    }
    void show_about(const menu::about_metadata&) override {}
    std::expected<void, ormel::error> open_with_default_handler(std::string_view url) override {
        opened.emplace_back(url);
        return {};
    }
    std::string desktop_name() const override { return name; }
    std::string accelerator_text(const menu::shortcut& combination) const override {
        return std::string(combination.key);
    }

    /// The window as the platform destroys it: gone, and the core told so.
    std::expected<void, ormel::error> destroy(std::string_view label) {
        auto it = std::ranges::find_if(windows, [&](const window& w) { return w.options.label == label; });
        if (it == windows.end()) return std::unexpected(ormel::error{"no such window"});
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
};

}  // namespace ormel::test_support
