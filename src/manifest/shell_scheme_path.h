#pragma once
// How a `shell` scheme address names an embedded asset: the requested path derived from the
// address, and the asset keys tried for it, in order.

#include <array>
#include <string>
#include <string_view>

namespace ormel::manifest {

/// The address prefix under which the shell serves its assets.
inline constexpr std::string_view shell_origin_prefix = "shell://localhost";

/// The requested path of a `shell` scheme address: query and fragment cut off; the rest after
/// "shell://localhost" (nothing for any other address); one trailing "/" dropped;
/// percent-decoded, with bytes that are not UTF-8 turned into U+FFFD; one leading "/" dropped;
/// "index.html" when nothing is left. Always valid UTF-8.
[[nodiscard]] std::string derive_requested_path(std::string_view address);

/// The asset keys tried for a requested path, in order: the path, the path + ".html", the path +
/// "/index.html", and "index.html", each with "/" put in front unless it begins with one.
[[nodiscard]] std::array<std::string, 4> asset_key_candidates(std::string_view requested_path);

}  // namespace ormel::manifest
