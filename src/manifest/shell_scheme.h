#pragma once
// The `shell` scheme handler: answers each request of a web view for shell://localhost/... from
// the embedded asset table.

#include <functional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "manifest/asset_table.h"
#include "manifest/settings.h"

namespace ormel::manifest {

/// The scheme the shell serves its assets under.
inline constexpr std::string_view shell_scheme = "shell";

/// May change a response before it is delivered; `address` is the request's address.
using resource_request_hook = std::function<void(std::string_view address, host::scheme_response& response)>;

/// What the handler needs of its web view and of the application. One per web view, made when
/// the web view is created; the asset table and settings must outlive every request.
struct shell_request_context {
    std::string window_origin;  ///< see window_origin_of()
    const asset_table* assets = nullptr;
    const security_settings* security = nullptr;
    resource_request_hook on_response;  ///< none in this program
};

/// The ASCII serialization of the origin of a web view's initial address, for
/// Access-Control-Allow-Origin: "scheme://host" plus ":port" when the port is not the scheme's
/// default; "null" for an opaque origin, for every data: address and for an address that does
/// not parse.
[[nodiscard]] std::string window_origin_of(std::string_view initial_address);

/// The response to a request for `address` (its method, headers and body play no part): status
/// 200 with the asset found for the requested path, or status 500 with the error as plain text;
/// a Content-Type header either way.
/// Never throws; safe to call from any thread at once.
[[nodiscard]] host::scheme_response answer_shell_request(const shell_request_context& context,
                                                         std::string_view address) noexcept;

/// The response to a request with `method` for `address`: GET as above; HEAD the same status
/// and headers without a body; any other method status 405 with an Allow header and an empty
/// body. Never throws; safe to call from any thread at once.
[[nodiscard]] host::scheme_response answer_shell_request(const shell_request_context& context, std::string_view method,
                                                         std::string_view address) noexcept;

}  // namespace ormel::manifest
