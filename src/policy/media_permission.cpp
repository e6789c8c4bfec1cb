#include "policy/media_permission.h"

#include "policy/navigation.h"

namespace ormel::policy {

host::media_decision decide_media(const url::url& reference, const host::media_request& request) {
    if (request.display || !(request.audio || request.video)) return host::media_decision::deny;
    // The engine names only the view's top-level page, not the frame that asks; frames from
    // other hosts never load under the navigation policy, so the top page stands for the caller.
    const auto page = url::url::parse(request.page_url);
    if (!page) return host::media_decision::deny;
    return is_internal_target(reference, *page) ? host::media_decision::grant : host::media_decision::deny;
}

}  // namespace ormel::policy
