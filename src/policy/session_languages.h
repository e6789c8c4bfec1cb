#pragma once
// Which languages the user works in, read from the session's locale variables the way gettext
// reads them: the words the page is checked against and the languages pages are told about.

#include <array>
#include <string_view>

#include "host/host.h"
#include "support/environment.h"

namespace ormel::policy {

/// The variables read, in gettext's order.
inline constexpr std::array<std::string_view, 4> language_variables{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

/// At most this many languages are kept, most wanted first; a session names two or three.
inline constexpr std::size_t max_session_languages = 8;

/// The session's languages. The locale is the first of LC_ALL, LC_MESSAGES and LANG that is set
/// and not empty; unless it is C or POSIX, the colon-separated list in LANGUAGE comes first,
/// then the locale's own language. Each entry loses its codeset and modifier ("fr_FR.UTF-8@euro"
/// is fr_FR); an entry that is no language name ("xx-yy", "../fr") is left out, and so is a
/// repeat. C, POSIX, or nothing usable at all: English, en_US.
[[nodiscard]] host::session_languages session_languages_from(const support::environment_getter& read);

}  // namespace ormel::policy
