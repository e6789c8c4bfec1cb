#pragma once
// The content type of a `shell` scheme response: from the requested path's suffix when the
// suffix settles it, else from the body's file signature, else from a short fallback table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ormel::manifest {

/// The part of `path` after its last "." (all of `path` when it has none), ASCII capitals
/// lowered: "Styles.CSS" gives "css", "some/route" gives "some/route".
[[nodiscard]] std::string path_suffix(std::string_view path);

/// The type a known text suffix names ("css" gives "text/css"), or nothing.
[[nodiscard]] std::optional<std::string_view> content_type_by_suffix(std::string_view suffix);

/// The type the body's leading bytes name (images, audio, video, fonts, archives, documents and
/// the like), or nothing when no signature matches or the detector names only plain text. Text
/// is never guessed from its words: the suffix decides for text. Safe from any thread.
[[nodiscard]] std::optional<std::string> content_type_by_signature(std::span<const std::uint8_t> body);

/// The type for a suffix that neither the suffix table nor the signature settled: "bin", "ico",
/// "mp4" and "rtf" have their own, everything else is "text/html".
[[nodiscard]] std::string_view fallback_content_type(std::string_view suffix);

/// The content type, without parameters, for a body served under the requested `path`.
[[nodiscard]] std::string content_type_for(std::string_view path, std::span<const std::uint8_t> body);

}  // namespace ormel::manifest
