#include "media_permission.h"

#include "navigation.h"

namespace ormel::media_permission {

media_decision decide(const url::url& reference, std::string_view page_address,
                      const media_request& request) {
    if (request.display || !(request.audio || request.video)) return media_decision::deny;
    // The engine names only the view's top-level page, not the frame that asks; frames from
    // other hosts never load under the navigation policy, so the top page stands for the caller.
    const auto page = url::url::parse(page_address);
    if (!page) return media_decision::deny;
    return navigation::is_internal_target(reference, *page) ? media_decision::grant
                                                             : media_decision::deny;
}

}  // namespace ormel::media_permission
