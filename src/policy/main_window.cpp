#include "policy/main_window.h"

#include <string>

#include "policy/media_permission.h"
#include "policy/navigation.h"

namespace ormel::policy {

namespace {

// What the policy may ask of the running shell, through this callback's own handle.
shell_actions actions_for(shell::app_handle app) {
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
    };
}

}  // namespace

std::expected<void, error> create_main_window(shell::app& app, const url::url& start_url) {
    // Each callback owns its own copy of the start URL and its own handle to the application;
    // nothing is shared between them.
    host::navigation_callback on_navigation = [reference = start_url, actions = actions_for(app.handle())](
                                                 const host::navigation_request& request) {
        return judge_navigation(request, [&](const url::url& target) {
            return policy::on_navigation(reference, actions, target);
        });
    };
    host::new_window_callback on_new_window = [reference = start_url, actions = actions_for(app.handle())](
                                                 const host::new_window_request& request) {
        return judge_new_window(request, [&](const url::url& target, const host::window_features& features) {
            return policy::on_new_window(reference, actions, target, features);
        });
    };
    // Camera and microphone only while the view shows the hosted application.
    host::media_callback on_media_request = [reference = start_url](const host::media_request& request) {
        return decide_media(reference, request);
    };

    host::window_options window{
        .label = std::string(main_window_label),
        .title = std::string(main_window_title),
        .inner_size = main_window_size,
        .min_inner_size = main_window_min_size,
        .max_inner_size = std::nullopt,
        .resizable = true,
    };
    host::webview_options webview{
        .label = std::string(main_window_label),
        .url = std::string(start_url.href()),
        .scripts = {},
        .on_navigation = std::move(on_navigation),
        .on_new_window = std::move(on_new_window),
        .on_media_request = std::move(on_media_request),
        // The shell attaches the page calls' channel, the history buttons and drags itself.
        .on_channel_message = {},
        .on_history_button = {},
        .on_drag = {},
    };
    auto created = app.create_webview_window(std::move(window), std::move(webview));
    if (!created) return std::unexpected(std::move(created.error()));
    return {};
}

}  // namespace ormel::policy
