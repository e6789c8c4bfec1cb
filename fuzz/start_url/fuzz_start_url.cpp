// libFuzzer target for the start-URL choice over any ORMEL_APP_URL value: no crash or sanitizer
// report; an accepted value is an http or https URL with a host whose serialisation is accepted
// again unchanged; a rejected one falls back to the default; trimming never grows the text and
// leaves no White_Space at either end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "policy/start_url.h"
#include "url/utf8.h"

namespace {

constexpr std::string_view fallback = "https://default.example.test/";

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ormel::policy;
    const std::string value(reinterpret_cast<const char*>(data), size);

    auto chosen = select_start_url([&](std::string_view) { return std::optional<std::string>(value); }, fallback);
    require(chosen.has_value());
    const auto scheme = chosen->scheme();
    require((scheme == "http" || scheme == "https") && chosen->has_host());

    const bool valid = ormel::url::is_valid_utf8(value);
    auto direct = accept_candidate(value);
    if (!valid || !direct) {
        require(chosen->href() == fallback);
    } else {
        require(chosen->href() == direct->href());
        auto again = accept_candidate(chosen->href());
        require(again.has_value() && again->href() == chosen->href());
    }

    if (valid) {
        const auto trimmed = trim_white_space(value);
        require(trimmed.size() <= value.size());
        require(trim_white_space(trimmed) == trimmed);
        require(ormel::url::is_valid_utf8(trimmed));
    }
    return 0;
}
