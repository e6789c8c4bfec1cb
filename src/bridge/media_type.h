#pragma once
// The media type named by a Content-Type value, read the way browsers read one.

#include <optional>
#include <string>
#include <string_view>

namespace ormel::bridge {

/// The essence ("type/subtype", ASCII lower-cased) of the media type `value` names, surrounding
/// whitespace and parameters ignored: "Application/JSON; charset=utf-8" gives "application/json".
/// Nothing when the type or the subtype is empty or holds a byte outside the HTTP token set.
[[nodiscard]] std::optional<std::string> parse_media_type_essence(std::string_view value);

}  // namespace ormel::bridge
