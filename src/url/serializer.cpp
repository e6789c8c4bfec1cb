#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "url.h"

namespace ormel::url {

namespace {

void append_path(std::string& output, const url_record& record) {
    if (const auto* opaque = std::get_if<std::string>(&record.path)) {
        output += *opaque;
        return;
    }
    for (const auto& segment : std::get<std::vector<std::string>>(record.path)) {
        output.push_back('/');
        output += segment;
    }
}

std::size_t path_length(const url_record& record) {
    if (const auto* opaque = std::get_if<std::string>(&record.path)) return opaque->size();
    std::size_t length = 0;
    for (const auto& segment : std::get<std::vector<std::string>>(record.path)) length += 1 + segment.size();
    return length;
}

}  // namespace

std::string serialize_path(const url_record& record) {
    std::string output;
    output.reserve(path_length(record));
    append_path(output, record);
    return output;
}

std::string serialize(const url_record& record, bool exclude_fragment) {
    // The exact length is known before anything is written, so the text is written once into
    // room made once, piece by piece, with no check of the room per piece.
    std::array<char, 8> port_text{};
    std::size_t port_length = 0;
    if (record.port) {
        port_length = static_cast<std::size_t>(
            std::to_chars(port_text.data(), port_text.data() + port_text.size(), *record.port).ptr - port_text.data());
    }
    const bool credentials = record.host && record.includes_credentials();
    // Without a host, a path starting with an empty segment would read back as an authority;
    // "/." keeps it a path.
    const auto* segments = std::get_if<std::vector<std::string>>(&record.path);
    const bool dot_prefix = !record.host && segments && segments->size() > 1 && segments->front().empty();
    const bool fragment = !exclude_fragment && record.fragment;

    std::size_t length = record.scheme.size() + 1 + path_length(record);
    if (record.host) {
        length += 2 + record.host->serialized.size() + (record.port ? 1 + port_length : 0);
        if (credentials) {
            length += record.username.size() + 1 + (record.password.empty() ? 0 : 1 + record.password.size());
        }
    }
    if (dot_prefix) length += 2;
    if (record.query) length += 1 + record.query->size();
    if (fragment) length += 1 + record.fragment->size();

    std::string output;
    // The second argument is not used: GCC 12's library may pass the grown capacity there
    // instead of `length` (fixed in GCC 13).
    output.resize_and_overwrite(length, [&](char* out, std::size_t) {
        const auto put = [&out](std::string_view text) {
            if (!text.empty()) std::memcpy(out, text.data(), text.size());
            out += text.size();
        };
        const char* const start = out;
        put(record.scheme);
        *out++ = ':';
        if (record.host) {
            put("//");
            if (credentials) {
                put(record.username);
                if (!record.password.empty()) {
                    *out++ = ':';
                    put(record.password);
                }
                *out++ = '@';
            }
            put(record.host->serialized);
            if (record.port) {
                *out++ = ':';
                put({port_text.data(), port_length});
            }
        }
        if (dot_prefix) put("/.");
        if (segments) {
            for (const auto& segment : *segments) {
                *out++ = '/';
                put(segment);
            }
        } else {
            put(std::get<std::string>(record.path));
        }
        if (record.query) {
            *out++ = '?';
            put(*record.query);
        }
        if (fragment) {
            *out++ = '#';
            put(*record.fragment);
        }
        return static_cast<std::size_t>(out - start);
    });
    return output;
}

}  // namespace ormel::url
