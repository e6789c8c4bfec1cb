/*
 * Cuts a Content-Type value down to its type and subtype, checks both against the token characters
 * and joins them in lower case, so callers can compare the result with plain string equality.
 */
#include "bridge/media_type.h"

#include "url/code_points.h"

namespace ormel::bridge {
namespace {

constexpr std::string_view http_whitespace = "\t\n\r ";
constexpr std::string_view token_punctuation = "!#$%&'*+-.^_`|~";

// Empty text is refused, which is what turns away "/json" and "text/".
bool is_token(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!url::is_ascii_alphanumeric(c) && token_punctuation.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::string_view trim_end(std::string_view text) {
    const std::size_t last = text.find_last_not_of(http_whitespace);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace

std::optional<std::string> parse_media_type_essence(std::string_view value) {
    const std::size_t first = value.find_first_not_of(http_whitespace);
    // A value that is all whitespace becomes empty and then fails for want of a slash.
    value = trim_end(first == std::string_view::npos ? std::string_view{} : value.substr(first));

    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    // The type is not trimmed at its end, so "text /html" fails the token check on the space. The
    // subtype is: in "text/html ;a=b" the five characters "html " between slash and semicolon
    // become "html". Without a semicolon, find gives npos and substr stops at the end of the
    // value.
    const std::string_view type = value.substr(0, slash);
    // Parameters never make a media type unreadable; a bad one is skipped by readers that use
    // them, and no reader here does.
    const std::string_view subtype = trim_end(value.substr(slash + 1, value.find(';', slash + 1) - slash - 1));
    if (!is_token(type) || !is_token(subtype)) return std::nullopt;
    return url::to_ascii_lowercase(type) + "/" + url::to_ascii_lowercase(subtype);
}

}  // namespace ormel::bridge
