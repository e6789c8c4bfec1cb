/*
 * Chooses the start address by putting the environment's value, then the built-in default, through
 * the same trimming, parsing, scheme and host checks. The first to pass is returned as a parsed
 * URL, and an error comes back only when both fail. Trimming works on whole code points from
 * either end, which is why the environment's value is checked as UTF-8 beforehand.
 */
#include "policy/start_url.h"

#include <array>
#include <cstdint>

#include "url/utf8.h"

namespace ormel::policy {

namespace {

constexpr std::string_view variable_name = app_url_variable;

bool is_white_space(char32_t c) {
    // U+200B, just past the second range below, is not in the set and so is not trimmed.
    constexpr std::array<char32_t, 9> singles = {0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A)) return true;
    for (char32_t s : singles) {
        if (c == s) return true;
    }
    return false;
}

// The start of the last code point of valid UTF-8 `text`.
std::size_t last_code_point_start(std::string_view text) {
    // `text` must not be empty, or the subtraction wraps. For the bytes 61 C2 A0 the index steps
    // back from 2 over the continuation byte A0 and stops at 1, so the caller removes two bytes.
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const auto front = url::decode_utf8_front(text);
        if (!front.well_formed || !is_white_space(front.code_point)) break;
        text.remove_prefix(front.length);
    }
    // Text of white space alone is already empty here, so this loop is skipped.
    while (!text.empty()) {
        const std::size_t start = last_code_point_start(text);
        const auto back = url::decode_utf8_front(text.substr(start));
        if (!back.well_formed || !is_white_space(back.code_point)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::optional<url::url> accept_candidate(std::string_view text) {
    auto parsed = url::url::parse(trim_white_space(text));
    if (!parsed) return std::nullopt;
    if (parsed->scheme() != "http" && parsed->scheme() != "https") return std::nullopt;
    if (!parsed->has_host()) return std::nullopt;
    return std::move(*parsed);
}

std::expected<url::url, support::error> select_start_url(const support::environment_getter& environment,
                                                         std::string_view default_app_url) {
    // A value that is not valid UTF-8 counts as unset; an empty one is a candidate that fails.
    if (auto value = environment(variable_name); value && url::is_valid_utf8(*value)) {
        // A rejected value, such as an ftp address, is not reported; the default is tried next.
        if (auto accepted = accept_candidate(*value)) return std::move(*accepted);
    }
    if (auto accepted = accept_candidate(default_app_url)) return std::move(*accepted);
    return std::unexpected(support::error{std::string(no_usable_candidate)});
}

}  // namespace ormel::policy
