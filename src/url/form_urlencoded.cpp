#include <string>
#include <string_view>

#include "url.h"
#include "utf8.h"

namespace ormel::url {
namespace {

std::string decode_form_text(std::string_view text) {
    std::string plus_as_space{text};
    for (char& c : plus_as_space) {
        if (c == '+') c = ' ';
    }
    return utf8_decode_lossy(percent_decode(plus_as_space));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::size_t start = 0;
    while (start <= input.size()) {
        auto end = input.find('&', start);
        if (end == std::string_view::npos) end = input.size();
        const auto sequence = input.substr(start, end - start);
        if (!sequence.empty()) {
            const auto equals = sequence.find('=');
            const auto name = sequence.substr(0, equals);
            const auto value = equals == std::string_view::npos ? std::string_view{} : sequence.substr(equals + 1);
            entries.emplace_back(decode_form_text(name), decode_form_text(value));
        }
        start = end + 1;
    }
    return entries;
}

std::string serialize_form_urlencoded(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string output;
    for (const auto& [name, value] : entries) {
        if (!output.empty()) output.push_back('&');
        output += percent_encode(name, encode_set::form_urlencoded, true);
        output.push_back('=');
        output += percent_encode(value, encode_set::form_urlencoded, true);
    }
    return output;
}

}  // namespace ormel::url
