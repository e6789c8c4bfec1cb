/*
 * Creates the window and web view that show the start URL, and ties the view's navigation,
 * new-window and capture requests to the policy functions. Each request arrives in the host's
 * types, is rewritten in the policy's, judged against the start URL, and the verdict is rewritten
 * for the host. The policy acts on the shell only through the two actions built here. All
 * callbacks are in place before the window is created.
 */
#include "main_window.h"

#include "media_permission.h"
#include "navigation.h"
#include "opener/opener.h"

namespace ormel::main_window {

namespace {

// What the policy may ask of the running shell, through this callback's own handle.
navigation::shell_actions actions_for(shell::app_handle app, std::vector<std::string> withheld) {
    // The first action runs at once and hands back the opener's result; the second only queues a
    // task, so it returns before the navigation is tried.
    return {
        .open_url = [withheld = std::move(withheld)](std::string_view target) {
            return opener::open_url(target, withheld);
        },
        .navigate_main_later =
            [app](std::string target) {
                // Carried out after the engine has had its answer; a view that is gone by then
                // is not an error.
                app->post_to_main([app, target = std::move(target)] {
                    static_cast<void>(app->navigate(label, target));
                });
            },
    };
}

// Unset members stay unset: a page that gave only a width of 400 reaches the policy with x, y and
// height still empty.
navigation::window_features to_policy(const host::window_features& f) {
    return {.x = f.x, .y = f.y, .width = f.width, .height = f.height};
}

host::new_window_decision to_host(navigation::new_window_answer answer) {
    switch (answer) {
        case navigation::new_window_answer::allow: return host::new_window_decision::allow;
        case navigation::new_window_answer::create: return host::new_window_decision::create;
        case navigation::new_window_answer::deny: break;
    }
    // A deny breaks out of the switch to here, as would a value outside the enumeration, so an
    // unknown answer opens nothing.
    return host::new_window_decision::deny;
}

}  // namespace

// The withheld names are copied into both callbacks; moving them into the first would leave the
// second with none.
std::expected<void, shell::error> create_main_window(shell::app& app, const url::url& start_url,
                                                     std::vector<std::string> withheld_from_handlers) {
    // Each callback owns its own copy of the start URL and its own handle to the application;
    // nothing is shared between them.
    shell::navigation_callback on_navigation =
        [reference = start_url, actions = actions_for(app.handle(), withheld_from_handlers)](
            const host::navigation_request& r) {
            // The inner lambda borrows the callback's own start URL and actions by reference, so
            // it must not be kept beyond this call.
            const auto verdict = navigation::judge_navigation(
                {.address = r.url, .is_download = r.is_download},
                [&](const url::url& target) { return navigation::on_navigation(reference, actions, target); });
            // Anything other than allow cancels the navigation.
            return verdict == navigation::navigation_verdict::allow ? host::navigation_decision::allow
                                                                    : host::navigation_decision::cancel;
        };
    shell::new_window_callback on_new_window =
        [reference = start_url, actions = actions_for(app.handle(), withheld_from_handlers)](
            const host::new_window_request& r) {
            return to_host(navigation::judge_new_window(
                r.url, to_policy(r.features),
                [&](const url::url& target, const navigation::window_features& features) {
                    return navigation::on_new_window(reference, actions, target, features);
                }));
        };

    // Camera and microphone only while the view shows the hosted application.
    host::media_handler on_media_request = [reference = start_url](const host::media_request& r) {
        // One answer covers the whole request: a page asking for audio and video together gets
        // both or neither.
        const auto decision = media_permission::decide(
            reference, r.page_url, {.audio = r.audio, .video = r.video, .display = r.display});
        return decision == media_permission::media_decision::grant ? host::media_decision::grant
                                                                   : host::media_decision::deny;
    };

    shell::window_description window{
        .label = std::string(label),
        .title = std::string(title),
        .inner_size = inner_size,
        .min_inner_size = min_inner_size,
        .max_inner_size = std::nullopt,
        .resizable = true,
    };
    // The view shares the window's label, and navigate_main_later uses that same label to reach
    // it; change them together.
    shell::webview_description webview{
        .label = std::string(label),
        .url = std::string(start_url.href()),
        .on_navigation = std::move(on_navigation),
        .on_new_window = std::move(on_new_window),
        .on_media_request = std::move(on_media_request),
        .extra_scripts = {},
    };
    auto created = app.create_webview_window(std::move(window), std::move(webview));
    if (!created) return std::unexpected(std::move(created.error()));
    return {};
}

}  // namespace ormel::main_window
