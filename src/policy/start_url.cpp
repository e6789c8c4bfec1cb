#include "policy/start_url.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace ormel::policy {

namespace {

constexpr std::string_view variable_name = "ORMEL_APP_URL";

// Decodes the UTF-8 sequence at the start of `text`; returns the code point and its length, or
// nothing for an ill-formed sequence.
struct decoded {
    char32_t code_point;
    std::size_t length;
};

std::optional<decoded> decode_front(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return decoded{lead, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return decoded{cp, length};
}

bool is_white_space(char32_t c) {
    constexpr std::array<char32_t, 9> singles = {0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                                 0x2029, 0x202F, 0x205F, 0x3000};
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A)) return true;
    for (char32_t s : singles) {
        if (c == s) return true;
    }
    return false;
}

// The start of the last code point of valid UTF-8 `text`.
std::size_t last_code_point_start(std::string_view text) {
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        auto d = decode_front(text);
        if (!d) return false;
        text.remove_prefix(d->length);
    }
    return true;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        auto d = decode_front(text);
        if (!d || !is_white_space(d->code_point)) break;
        text.remove_prefix(d->length);
    }
    while (!text.empty()) {
        const std::size_t start = last_code_point_start(text);
        auto d = decode_front(text.substr(start));
        if (!d || !is_white_space(d->code_point)) break;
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

std::expected<url::url, error> select_start_url(const environment_getter& environment,
                                                          std::string_view default_app_url) {
    // A value that is not valid UTF-8 counts as unset; an empty one is a candidate that fails.
    if (auto value = environment(variable_name); value && is_valid_utf8(*value)) {
        if (auto accepted = accept_candidate(*value)) return std::move(*accepted);
    }
    if (auto accepted = accept_candidate(default_app_url)) return std::move(*accepted);
    return std::unexpected(error{std::string(no_usable_candidate)});
}

}  // namespace ormel::policy
