#include "policy/navigation.h"

#include <algorithm>
#include <array>
#include <span>

#include "url/code_points.h"

namespace ormel::policy {
namespace {

constexpr std::array<std::string_view, 2> always_internal_schemes{"about", "shell"};
constexpr std::array<std::string_view, 4> outside_schemes{"tel", "http", "https", "mailto"};

[[nodiscard]] bool is_one_of(std::string_view scheme, std::span<const std::string_view> set) {
    return std::ranges::find(set, scheme) != set.end();
}

// The parser already lower-cases domains; lowering again keeps the comparison independent of
// what an opaque host may carry.
[[nodiscard]] std::optional<std::string> host_text(const url::url& address) {
    const auto& host = address.record().host;
    if (!host) return std::nullopt;
    return url::to_ascii_lowercase(host->serialized);
}

}  // namespace

bool is_internal_target(const url::url& reference, const url::url& target) {
    const std::string_view scheme = target.scheme();
    if (is_one_of(scheme, always_internal_schemes)) return true;
    if (scheme != "http" && scheme != "https") return false;
    if (host_text(target) != host_text(reference)) return false;
    if (scheme == reference.scheme()) return true;
    // An https page on the application's host is as trusted as its http one; the reverse would
    // let a page leave an https application for an unprotected copy of it.
    return scheme == "https";
}

void open_outside(const shell_actions& shell, const url::url& target) {
    if (!is_one_of(target.scheme(), outside_schemes)) return;
    // The navigation is cancelled either way; the user learns why nothing opened.
    if (auto opened = shell.open_url(target.href()); !opened) shell.tell_user(opened.error().description);
}

host::navigation_decision on_navigation(const url::url& reference, const shell_actions& shell, const url::url& target) {
    if (is_internal_target(reference, target)) {
        return shell.extensions_allow(target) ? host::navigation_decision::allow : host::navigation_decision::cancel;
    }
    open_outside(shell, target);
    return host::navigation_decision::cancel;
}

host::new_window_decision on_new_window(const url::url& reference, const shell_actions& shell, const url::url& target) {
    if (is_internal_target(reference, target)) {
        shell.navigate_main_later(std::string(target.href()));
    } else {
        open_outside(shell, target);
    }
    return host::new_window_decision::deny;
}

host::navigation_decision judge_navigation(const host::navigation_request& request,
                                           const navigation_target_callback& decide) {
    // Nothing is ever saved to disk, so a download has nowhere to go.
    if (request.is_download || request.url.empty()) return host::navigation_decision::cancel;
    // An address our parser cannot judge might be one the engine reads differently; letting it
    // load unseen could bring a foreign page into the window.
    const auto target = url::url::parse(request.url);
    if (!target) return host::navigation_decision::cancel;
    return decide(*target);
}

host::new_window_decision judge_new_window(const host::new_window_request& request,
                                           const new_window_target_callback& decide) {
    // The engine reports window.open() without an address as an empty one.
    const auto target = url::url::parse(request.url.empty() ? std::string_view("about:blank") : request.url);
    if (!target) return host::new_window_decision::deny;
    return decide(*target);
}

}  // namespace ormel::policy
