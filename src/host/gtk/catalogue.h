#pragma once
// The program's catalogue of translated texts: gettext's, in the session's language.

#include <string>
#include <string_view>

namespace ormel::host::gtk {

/// The program's text domain: its catalogues are <folder>/<language>/LC_MESSAGES/ormel-desktop.mo.
inline constexpr const char* text_domain = "ormel-desktop";

/// Opens the program's catalogue once per process: takes the session's language from the
/// environment (the locale's messages and characters; the toolkit sets the rest when it starts)
/// and reads the catalogues in `folder`, or, without one, in the folder installed beside the
/// program, found from the program's own file (so under any prefix, and in the build tree, which
/// is laid out the same way). Later calls change nothing.
void open_catalogue(const char* folder = nullptr);

/// `source`, a text the core marked, in the session's language; `source` itself where the
/// catalogue has no translation of it. Opens the catalogue first when nothing did.
[[nodiscard]] std::string translate(std::string_view source);

}  // namespace ormel::host::gtk
