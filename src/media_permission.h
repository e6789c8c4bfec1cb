#pragma once
// Whether a page may use the camera and microphone.

#include <string_view>

#include "url/url.h"

namespace ormel::media_permission {

/// The devices a capture request asks for.
struct media_request {
    bool audio = false;
    bool video = false;
    /// Screen or window capture, which the shell never grants.
    bool display = false;
};

enum class media_decision { grant, deny };

/// Camera and microphone are granted without a prompt of the shell's own, but only while the
/// page shown by the web view (`page_address`, its top-level address) is internal to the window
/// whose start address is `reference`. An address that does not parse, a request for screen
/// capture, and a request for no device at all are denied.
[[nodiscard]] media_decision decide(const url::url& reference, std::string_view page_address,
                                    const media_request& request);

}  // namespace ormel::media_permission
