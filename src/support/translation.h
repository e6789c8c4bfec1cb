#pragma once
// The texts a user reads, in the session's language. The core writes them in English, marks each
// with `translatable` (the build extracts the marked texts for the catalogue) and turns them into
// the user's language through a `translator` that the platform gives it; the core itself holds no
// catalogue.

#include <functional>
#include <string>
#include <string_view>

namespace ormel::support {

/// Marks `source`, an English text the user reads, for the program's catalogue. It stays as it is
/// here; it is looked up where it is shown.
[[nodiscard]] consteval std::string_view translatable(std::string_view source) { return source; }

/// `source`, a marked text, in the session's language; the source itself where the catalogue has
/// no translation of it.
using translator = std::function<std::string(std::string_view source)>;

/// The translator that keeps every text in English.
[[nodiscard]] std::string as_written(std::string_view source);

}  // namespace ormel::support
