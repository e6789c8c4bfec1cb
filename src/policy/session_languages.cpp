#include "policy/session_languages.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "url/code_points.h"

namespace ormel::policy {
namespace {

// Longer values are no locale names; they are not read at all.
constexpr std::size_t max_value_bytes = 1024;

[[nodiscard]] bool is_c_locale(std::string_view name) {
    const std::string_view base = name.substr(0, name.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

[[nodiscard]] bool letters(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return url::is_ascii_alpha(c); });
}

// "ll" or "ll_CC" (also "lll", and a numeric region "ll_419"), codeset and modifier dropped; the
// language in lower case and the region in upper case, as dictionaries are named.
[[nodiscard]] std::optional<std::string> dictionary_name(std::string_view entry) {
    if (is_c_locale(entry)) return "en_US";
    entry = entry.substr(0, entry.find_first_of(".@"));
    const std::size_t underscore = entry.find('_');
    const std::string_view language = entry.substr(0, underscore);
    if (language.size() < 2 || language.size() > 3 || !letters(language)) return std::nullopt;
    std::string name = url::to_ascii_lowercase(language);
    if (underscore == std::string_view::npos) return name;
    const std::string_view region = entry.substr(underscore + 1);
    const bool digits = std::ranges::all_of(region, [](char c) { return url::is_ascii_digit(c); });
    if (!(region.size() == 2 && letters(region)) && !(region.size() == 3 && digits)) return std::nullopt;
    name += '_';
    for (const char c : region) name += url::to_ascii_upper(c);
    return name;
}

[[nodiscard]] std::optional<std::string> read_value(const support::environment_getter& read, std::string_view name) {
    auto value = read(name);
    if (!value || value->empty() || value->size() > max_value_bytes) return std::nullopt;
    return value;
}

}  // namespace

host::session_languages session_languages_from(const support::environment_getter& read) {
    std::optional<std::string> locale;
    for (const std::string_view name : std::span(language_variables).subspan<1>()) {
        if ((locale = read_value(read, name))) break;
    }
    std::vector<std::string> entries;
    const auto add = [&entries](std::string_view entry) {
        auto name = dictionary_name(entry);
        if (name && entries.size() < max_session_languages && std::ranges::find(entries, *name) == entries.end()) {
            entries.push_back(std::move(*name));
        }
    };
    // gettext reads LANGUAGE only when the locale is not C: a C session is English, whatever the list.
    if (locale && !is_c_locale(*locale)) {
        if (const auto list = read_value(read, language_variables[0])) {
            std::string_view rest = *list;
            while (!rest.empty()) {
                const std::size_t colon = rest.find(':');
                if (const std::string_view entry = rest.substr(0, colon); !entry.empty()) add(entry);
                rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            }
        }
    }
    if (locale) add(*locale);
    if (entries.empty()) add("C");

    host::session_languages languages;
    languages.dictionaries = entries;
    for (std::string& name : entries) {
        std::ranges::replace(name, '_', '-');
        languages.tags.push_back(std::move(name));
    }
    return languages;
}

}  // namespace ormel::policy
