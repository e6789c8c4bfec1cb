#include <array>
#include <optional>
#include <string_view>

#include "url.h"

namespace ormel::url {
namespace {

struct special_scheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

constexpr std::array<special_scheme, 6> special_schemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// Every URL asks this at least once; the length picks at most two candidates, so that most
// schemes are settled without comparing any text.
const special_scheme* find_special(std::string_view scheme) {
    const auto is = [scheme](std::size_t index) {
        return scheme == special_schemes[index].name ? &special_schemes[index] : nullptr;
    };
    switch (scheme.size()) {
        case 2: return is(4);
        case 3: return scheme[0] == 'f' ? is(0) : is(5);
        case 4: return scheme[0] == 'h' ? is(2) : is(1);
        case 5: return is(3);
        default: return nullptr;
    }
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    const auto* entry = find_special(scheme);
    return entry ? entry->port : std::nullopt;
}

bool url_record::is_special() const { return is_special_scheme(scheme); }

}  // namespace ormel::url
