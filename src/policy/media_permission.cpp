#include "policy/media_permission.h"

#include "policy/navigation.h"

namespace ormel::policy {

namespace {

// The engine names only the view's top-level page, not the frame that asks; frames from other
// hosts never load under the navigation policy, so the top page stands for the caller.
[[nodiscard]] bool page_is_internal(const url::url& reference, std::string_view page_url) {
    const auto page = url::url::parse(page_url);
    return page && is_internal_target(reference, *page);
}

}  // namespace

host::permission_decision decide_media(const url::url& reference, const host::media_request& request) {
    if (request.display || !(request.audio || request.video)) return host::permission_decision::deny;
    return page_is_internal(reference, request.page_url) ? host::permission_decision::grant
                                                         : host::permission_decision::deny;
}

host::permission_decision decide_notification(const url::url& reference, const host::notification_request& request) {
    return page_is_internal(reference, request.page_url) ? host::permission_decision::grant
                                                         : host::permission_decision::deny;
}

}  // namespace ormel::policy
