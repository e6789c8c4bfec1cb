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

const special_scheme* find_special(std::string_view scheme)
{
    for (const auto& entry : special_schemes) {
        if (entry.name == scheme) return &entry;
    }
    return nullptr;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

std::optional<std::uint16_t> default_port(std::string_view scheme)
{
    const auto* entry = find_special(scheme);
    return entry ? entry->port : std::nullopt;
}

bool url_record::is_special() const { return is_special_scheme(scheme); }

}  // namespace ormel::url
