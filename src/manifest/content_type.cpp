#include "manifest/content_type.h"

#include <magic.h>

#include <algorithm>
#include <array>
#include <utility>

#include "url/code_points.h"

namespace ormel::manifest {
namespace {

using type_row = std::pair<std::string_view, std::string_view>;

constexpr std::array suffix_types = {
    type_row{"css", "text/css"},          type_row{"less", "text/css"},
    type_row{"sass", "text/css"},         type_row{"styl", "text/css"},
    type_row{"csv", "text/csv"},          type_row{"html", "text/html"},
    type_row{"js", "text/javascript"},    type_row{"mjs", "text/javascript"},
    type_row{"json", "application/json"}, type_row{"jsonld", "application/ld+json"},
    type_row{"svg", "image/svg+xml"},     type_row{"txt", "text/plain"},
};

constexpr std::array fallback_types = {
    type_row{"bin", "application/octet-stream"},
    type_row{"ico", "image/vnd.microsoft.icon"},
    type_row{"mp4", "video/mp4"},
    type_row{"rtf", "application/rtf"},
};

std::optional<std::string_view> look_up(std::span<const type_row> table, std::string_view suffix) {
    const auto found = std::ranges::find(table, suffix, &type_row::first);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The detector answers these when it recognised nothing in particular.
constexpr std::array<std::string_view, 4> unrecognised_types = {"application/octet-stream", "application/x-empty",
                                                                "inode/x-empty", "text/plain"};

// Signatures are looked for at the start of a body; a prefix this long holds every one the
// detector knows for the formats we care about, and bounds its work on large bodies.
constexpr std::size_t signature_window = 64 * 1024;

// The detector's text checks (encodings, words, JSON, CSV) guess types from prose, which the
// suffix table decides instead; only binary signatures are asked for.
constexpr int detector_flags = MAGIC_MIME_TYPE | MAGIC_NO_CHECK_TEXT | MAGIC_NO_CHECK_ENCODING | MAGIC_NO_CHECK_TOKENS |
                               MAGIC_NO_CHECK_JSON | MAGIC_NO_CHECK_CSV;

// One detector per thread: a detector handle must not be used by two threads at once, and
// shell requests run on several pool threads.
class signature_detector {
public:
    signature_detector() : m_cookie(magic_open(detector_flags)) {
        if (m_cookie != nullptr && magic_load(m_cookie, nullptr) != 0) {
            magic_close(m_cookie);
            m_cookie = nullptr;
        }
    }
    ~signature_detector() {
        if (m_cookie != nullptr) {
            magic_close(m_cookie);
        }
    }
    signature_detector(const signature_detector&) = delete;
    signature_detector& operator=(const signature_detector&) = delete;

    std::optional<std::string> detect(std::span<const std::uint8_t> body) const {
        if (m_cookie == nullptr || body.empty()) {
            return std::nullopt;
        }
        const char* type = magic_buffer(m_cookie, body.data(), std::min(body.size(), signature_window));
        if (type == nullptr) {
            return std::nullopt;
        }
        const std::string_view named(type);
        if (named.empty() || std::ranges::find(unrecognised_types, named) != unrecognised_types.end()) {
            return std::nullopt;
        }
        return std::string(named);
    }

private:
    magic_t m_cookie;
};

}  // namespace

std::string path_suffix(std::string_view path) {
    const auto dot = path.rfind('.');
    return url::to_ascii_lowercase(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

std::optional<std::string_view> content_type_by_suffix(std::string_view suffix) {
    return look_up(suffix_types, suffix);
}

std::optional<std::string> content_type_by_signature(std::span<const std::uint8_t> body) {
    thread_local const signature_detector detector;
    return detector.detect(body);
}

std::string_view fallback_content_type(std::string_view suffix) {
    return look_up(fallback_types, suffix).value_or("text/html");
}

std::string content_type_for(std::string_view path, std::span<const std::uint8_t> body) {
    const std::string suffix = path_suffix(path);
    if (const auto by_suffix = content_type_by_suffix(suffix)) {
        return std::string(*by_suffix);
    }
    if (auto by_signature = content_type_by_signature(body)) {
        return std::move(*by_signature);
    }
    return std::string(fallback_content_type(suffix));
}

}  // namespace ormel::manifest
