#include "bridge/event_name.h"

#include <unicode/uchar.h>

#include "url/utf8.h"

namespace ormel::bridge {
namespace {

// Covers more than decimal digits: characters such as ½ count as numbers too.
[[nodiscard]] bool is_numeric(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

[[nodiscard]] bool is_event_name_character(char32_t c) {
    if (c == '-' || c == '/' || c == ':' || c == '_') return true;
    return u_isUAlphabetic(static_cast<UChar32>(c)) != 0 || is_numeric(c);
}

}  // namespace

bool is_event_name(std::string_view name) {
    while (!name.empty()) {
        const url::utf8_sequence s = url::decode_utf8_front(name);
        // The form is tested first, so the code point of an ill-formed sequence is not classified;
        // one bad sequence refuses the whole name.
        if (!s.well_formed || !is_event_name_character(s.code_point)) return false;
        name.remove_prefix(s.length);
    }
    return true;
}

std::expected<std::string_view, support::error> checked_event_name(std::string_view name, std::string_view command) {
    if (is_event_name(name)) return name;
    return std::unexpected(support::error{invalid_argument_message("event", command, event_name_rule)});
}

}  // namespace ormel::bridge
