#pragma once
// Whether a page may use the camera and microphone, and show desktop notifications.

#include "host/host.h"
#include "url/url.h"

namespace ormel::policy {

/// Camera and microphone are granted without a prompt of the shell's own, but only while the
/// page shown by the web view (`request.page_url`, its top-level address) is internal to the
/// window whose start address is `reference`. An address that does not parse, a request for
/// screen capture, and a request for no device at all are denied.
[[nodiscard]] host::permission_decision decide_media(const url::url& reference, const host::media_request& request);

/// Desktop notifications are granted without a prompt under the same rule: only while the page
/// shown by the web view is internal to the window whose start address is `reference`. An
/// address that does not parse is denied.
[[nodiscard]] host::permission_decision decide_notification(const url::url& reference,
                                                            const host::notification_request& request);

}  // namespace ormel::policy
