#include "program/main_window.h"

#include <cstdio>
#include <memory>
#include <string>

#include "policy/handout_limit.h"
#include "policy/media_permission.h"
#include "policy/navigation.h"

namespace ormel::program {

namespace {

// What the policy may ask of the running shell, through this callback's own handle.
policy::shell_actions actions_for(shell::app_handle app) {
    return {
        .open_url = [app](std::string_view target) { return app->platform().open_with_default_handler(target); },
        .navigate_main_later =
            [app](std::string target) {
                // Carried out after the engine has had its answer; a view that is gone by then,
                // or a loop that has ended, is not an error.
                static_cast<void>(app->post_to_main([app, target = std::move(target)] {
                    static_cast<void>(app->navigate(main_window_label, target));
                }));
            },
        .tell_user = [app](std::string_view text) { app->platform().show_notice(main_window_label, text); },
        .extensions_allow = [app](const url::url& target) { return app->extensions_allow_navigation(target); },
    };
}

// The window's hand-out limit, shared by its callbacks. What a document held back is said on
// standard error once the document is over (or the window is), so the line gives the full count.
class handout_gate {
public:
    handout_gate() = default;
    handout_gate(const handout_gate&) = delete;
    handout_gate& operator=(const handout_gate&) = delete;
    ~handout_gate() { report(m_limit.start_document()); }

    [[nodiscard]] bool admit(bool user_gesture) {
        return m_limit.admit(user_gesture, policy::handout_limit::clock::now());
    }
    void start_document() { report(m_limit.start_document()); }

private:
    static void report(std::size_t held_back) {
        if (held_back == 0) return;
        std::fprintf(stderr,
                     "ormel-desktop: the page asked without a click to open %zu more outside address%s; "
                     "not handed to the desktop\n",
                     held_back, held_back == 1 ? "" : "es");
    }

    policy::handout_limit m_limit;
};

// `actions` whose hand-outs pass the window's limit, for one request made with or without a
// user gesture.
policy::shell_actions limited(const policy::shell_actions& actions, handout_gate& gate, bool user_gesture) {
    return {
        .open_url = [&actions, &gate, user_gesture](std::string_view target) -> std::expected<void, support::error> {
            // Held back on purpose, and counted on standard error: nothing to tell the user.
            if (!gate.admit(user_gesture)) return {};
            return actions.open_url(target);
        },
        .navigate_main_later = actions.navigate_main_later,
        .tell_user = actions.tell_user,
        .extensions_allow = actions.extensions_allow,
    };
}

// The policy's actions for the window, made once with it: those of a request with a click and
// those of one without, whose hand-outs pass the window's limit.
class window_actions {
public:
    explicit window_actions(shell::app_handle app)
        : m_all(actions_for(app)),
          m_clicked(limited(m_all, m_gate, true)),
          m_unclicked(limited(m_all, m_gate, false)) {}
    window_actions(const window_actions&) = delete;
    window_actions& operator=(const window_actions&) = delete;

    [[nodiscard]] const policy::shell_actions& for_request(bool user_gesture) const {
        return user_gesture ? m_clicked : m_unclicked;
    }
    void start_document() { m_gate.start_document(); }

private:
    handout_gate m_gate;
    policy::shell_actions m_all;
    policy::shell_actions m_clicked;
    policy::shell_actions m_unclicked;
};

}  // namespace

std::expected<void, support::error> create_main_window(shell::app& app, const url::url& start_url) {
    // Each callback owns its own copy of the start URL; they share the window's actions, and with
    // them its hand-out limit.
    auto actions = std::make_shared<window_actions>(app.handle());
    host::navigation_callback on_navigation = [reference = start_url,
                                               actions](const host::navigation_request& request) {
        return policy::judge_navigation(request, [&](const url::url& target) {
            return policy::on_navigation(reference, actions->for_request(request.user_gesture), target);
        });
    };
    host::new_window_callback on_new_window = [reference = start_url,
                                               actions](const host::new_window_request& request) {
        return policy::judge_new_window(request, [&](const url::url& target) {
            return policy::on_new_window(reference, actions->for_request(request.user_gesture), target);
        });
    };
    // Camera and microphone only while the view shows the hosted application.
    host::media_callback on_media_request = [reference = start_url](const host::media_request& request) {
        return policy::decide_media(reference, request);
    };
    // Notifications likewise: the hosted application tells the user of news while hidden.
    host::notification_callback on_notification_request = [reference =
                                                               start_url](const host::notification_request& request) {
        return policy::decide_notification(reference, request);
    };

    host::window_options window{
        .label = std::string(main_window_label),
        .title = std::string(main_window_title),
        .inner_size = main_window_size,
        .min_inner_size = main_window_min_size,
        .resizable = true,
    };
    host::webview_options webview{
        .label = std::string(main_window_label),
        .url = std::string(start_url.href()),
        .scripts = {},
        .on_navigation = std::move(on_navigation),
        .on_new_window = std::move(on_new_window),
        .on_media_request = std::move(on_media_request),
        .on_notification_request = std::move(on_notification_request),
        // The shell attaches the page calls' channel, the history buttons and drags itself.
        .on_channel_message = {},
        .on_document_started = [actions] { actions->start_document(); },
        // The shell attaches the page's recovery itself.
        .on_process_ended = {},
        .on_load_failed = {},
        .on_network_changed = {},
        .on_user_navigation = {},
        .on_history_button = {},
        .on_drag = {},
    };
    auto created = app.create_webview_window(std::move(window), std::move(webview));
    if (!created) return std::unexpected(std::move(created.error()));
    return {};
}

}  // namespace ormel::program
