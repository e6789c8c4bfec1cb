#include <cstddef>
#include <string>
#include <variant>

#include "url.h"

namespace ormel::url {

namespace {

void append_path(std::string& output, const url_record& record)
{
    if (const auto* opaque = std::get_if<std::string>(&record.path)) {
        output += *opaque;
        return;
    }
    for (const auto& segment : std::get<std::vector<std::string>>(record.path)) {
        output.push_back('/');
        output += segment;
    }
}

std::size_t path_length(const url_record& record)
{
    if (const auto* opaque = std::get_if<std::string>(&record.path)) return opaque->size();
    std::size_t length = 0;
    for (const auto& segment : std::get<std::vector<std::string>>(record.path)) length += 1 + segment.size();
    return length;
}

}  // namespace

std::string serialize_path(const url_record& record)
{
    std::string output;
    output.reserve(path_length(record));
    append_path(output, record);
    return output;
}

std::string serialize(const url_record& record, bool exclude_fragment)
{
    std::string output;
    output.reserve(record.scheme.size() + record.username.size() + record.password.size() +
                   (record.host ? record.host->serialized.size() : 0) + path_length(record) +
                   (record.query ? record.query->size() : 0) + (record.fragment ? record.fragment->size() : 0) + 16);
    output += record.scheme;
    output.push_back(':');
    if (record.host) {
        output += "//";
        if (record.includes_credentials()) {
            output += record.username;
            if (!record.password.empty()) {
                output.push_back(':');
                output += record.password;
            }
            output.push_back('@');
        }
        output += record.host->serialized;
        if (record.port) {
            output.push_back(':');
            output += std::to_string(*record.port);
        }
    }
    // Without a host, a path starting with an empty segment would read back as an authority;
    // "/." keeps it a path.
    if (const auto* segments = std::get_if<std::vector<std::string>>(&record.path);
        !record.host && segments && segments->size() > 1 && segments->front().empty()) {
        output += "/.";
    }
    append_path(output, record);
    if (record.query) {
        output.push_back('?');
        output += *record.query;
    }
    if (!exclude_fragment && record.fragment) {
        output.push_back('#');
        output += *record.fragment;
    }
    return output;
}

}  // namespace ormel::url
