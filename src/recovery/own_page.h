#pragma once
// The program's own pages: what the window shows in place of the hosted page when that page kept
// stopping, or could not be reached. One template, filled with the words for the case in the
// session's language; the button on it loads the page's address again.

#include <string>
#include <string_view>

#include "host/host.h"
#include "support/translation.h"

namespace ormel::recovery {

/// Why the main frame's page could not be reached: the host's word for it.
using load_failure = host::load_failure;

/// The page shown once the page's web process has stopped too often: it says so, names
/// `address`, and its Reload button loads `address` again. Its words go through `translate`.
[[nodiscard]] std::string stopped_page(std::string_view address,
                                       const support::translator& translate = support::as_written);

/// The page shown when `address` could not be reached because of `cause`: the cause in plain
/// words, the address, and a Retry button. A certificate problem offers no way to continue. Its
/// words go through `translate`.
[[nodiscard]] std::string offline_page(load_failure cause, std::string_view address,
                                       const support::translator& translate = support::as_written);

/// The cause in a few plain words, for the program's own log line (always English).
[[nodiscard]] std::string_view cause_text(load_failure cause);

/// `text` with &, <, >, " and ' replaced by character references: safe in element text and in
/// quoted attribute values.
[[nodiscard]] std::string escape_html(std::string_view text);

}  // namespace ormel::recovery
