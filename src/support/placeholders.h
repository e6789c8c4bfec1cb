#pragma once
// Filling the placeholders of embedded texts: the page scripts and the window's own pages share
// one filler, so it lives below both.

#include <span>
#include <string>
#include <string_view>

namespace ormel::support {

/// `text` with every occurrence of the placeholder `name` (the whole token, e.g.
/// "__TEMPLATE_os_name__") replaced by `value`, scanning left to right; text put in is not
/// scanned again. An empty `name` leaves `text` as it is.
[[nodiscard]] std::string fill_placeholder(std::string_view text, std::string_view name, std::string_view value);

/// One placeholder and the text that takes its place.
struct placeholder_value {
    std::string_view name;
    std::string_view value;
};

/// `text` with every occurrence of each placeholder replaced by its value in one left-to-right
/// pass: text put in is never scanned again, so a value that holds another placeholder's name
/// (a page's event name or payload) stays as it is. Where two names start at the same place, the
/// first in `values` wins; empty names are ignored.
[[nodiscard]] std::string fill_placeholders(std::string_view text, std::span<const placeholder_value> values);

}  // namespace ormel::support
