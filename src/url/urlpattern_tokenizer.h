#pragma once
// The URL Pattern tokenizer: splits a pattern string into the tokens the pattern parser and the
// constructor-string parser read.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "urlpattern_error.h"

namespace ormel::url {

enum class pattern_token_type {
    open,               // "{"
    close,              // "}"
    regexp,             // "(...)", value without the parentheses
    name,               // ":name", value without the colon
    character,          // any other code point
    escaped_character,  // "\x", value without the backslash
    other_modifier,     // "?" or "+"
    asterisk,           // "*"
    end,
    invalid_character,  // only with the lenient policy
};

/// One token: its type, the byte offset in the input where it starts, and its value.
struct pattern_token {
    pattern_token_type type = pattern_token_type::end;
    std::size_t index = 0;
    std::string value;
};

/// Strict tokenizing fails on malformed input; lenient tokenizing records it as invalid tokens.
enum class tokenize_policy { strict, lenient };

/// Tokenizes `input` (UTF-8). The list always ends with one end token.
[[nodiscard]] std::expected<std::vector<pattern_token>, pattern_error> tokenize(std::string_view input,
                                                                                tokenize_policy policy);

/// Whether `c` can appear in a group name: an identifier start when `first`, else an identifier
/// part.
[[nodiscard]] bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace ormel::url
