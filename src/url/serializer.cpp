#include <string>
#include <variant>

#include "url.h"

namespace ormel::url {

std::string serialize_path(const url_record& record)
{
    if (const auto* opaque = std::get_if<std::string>(&record.path)) return *opaque;
    std::string output;
    for (const auto& segment : std::get<std::vector<std::string>>(record.path)) {
        output.push_back('/');
        output += segment;
    }
    return output;
}

std::string serialize(const url_record& record, bool exclude_fragment)
{
    std::string output = record.scheme;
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
    output += serialize_path(record);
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
