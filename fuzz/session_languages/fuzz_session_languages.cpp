// libFuzzer target for the session's languages over any values of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG (the input's lines, in that order): no crash or sanitizer report; between one and the
// bound of languages, none repeated; each a dictionary name of ASCII letters, digits and one
// underscore, and its tag the same with a hyphen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "policy/session_languages.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// At most a three-letter language and a numeric region: "ast_419".
[[nodiscard]] bool well_formed(const std::string& name) {
    return !name.empty() && name.size() <= 7 && std::ranges::count(name, '_') <= 1 &&
           std::ranges::all_of(name, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
           });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ormel::policy;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::optional<std::string>> values;
    std::size_t at = 0;
    for (std::size_t i = 0; i < language_variables.size(); ++i) {
        if (at > input.size()) {
            values.emplace_back();
            continue;
        }
        const std::size_t end = std::min(input.find('\n', at), input.size());
        values.emplace_back(std::string(input.substr(at, end - at)));
        at = end + 1;
    }
    const auto read = [&values](std::string_view name) -> std::optional<std::string> {
        const auto it = std::ranges::find(language_variables, name);
        require(it != language_variables.end());
        return values[static_cast<std::size_t>(it - language_variables.begin())];
    };
    const auto languages = session_languages_from(read);
    require(!languages.dictionaries.empty() && languages.dictionaries.size() <= max_session_languages);
    require(languages.tags.size() == languages.dictionaries.size());
    for (std::size_t i = 0; i < languages.dictionaries.size(); ++i) {
        std::string name = languages.dictionaries[i];
        require(well_formed(name));
        require(std::ranges::count(languages.dictionaries, name) == 1);
        std::ranges::replace(name, '_', '-');
        require(languages.tags[i] == name);
    }
    return 0;
}
