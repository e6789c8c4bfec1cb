#pragma once
// Handing an address to the desktop, so that the user's default browser, mail client or
// telephone handler opens it.

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace ormel::opener {

/// Why an address could not be handed over: the system's own description.
struct open_error {
    std::string description;
};

/// Opens `target`, the text of an absolute URL, with the desktop's default handler for its
/// scheme, passed unchanged as one argument. Returns once the handler has been started, never
/// waiting for it to finish. A text that does not begin with a URL scheme is refused, so that the
/// handler can never read it as an option.
///
/// `withheld` names variables of this process that the handler does not inherit: the program's
/// choices for its own rendering are no business of the user's browser or mail client.
[[nodiscard]] std::expected<void, open_error> open_url(std::string_view target,
                                                       std::span<const std::string> withheld = {});

}  // namespace ormel::opener
