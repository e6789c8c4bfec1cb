/*
 * Builds a new string from the stretches between placeholders and the values that replace them,
 * with `start` just past the last placeholder handled. Searches run on the source text, not on the
 * output, so inserted values are not scanned.
 */
#include "support/placeholders.h"

namespace ormel::support {

std::string fill_placeholder(std::string_view text, std::string_view name, std::string_view value) {
    // An empty name would match at `start` without moving it, and the loop would never end.
    if (name.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(name); found != std::string_view::npos; found = text.find(name, start)) {
        out += text.substr(start, found - start);
        out += value;
        start = found + name.size();
    }
    out += text.substr(start);
    return out;
}

std::string fill_placeholders(std::string_view text, std::span<const placeholder_value> values) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        // The earliest placeholder from here on; the scripts hold few, so a scan per name will do.
        std::size_t found = std::string_view::npos;
        const placeholder_value* match = nullptr;
        for (const placeholder_value& v : values) {
            if (v.name.empty()) continue;
            const std::size_t at = text.find(v.name, start);
            // Strictly less, so the earlier entry keeps a tie: with `ab` listed before `abc`, the
            // text `abc` becomes the value of `ab` followed by `c`.
            if (at < found) {
                found = at;
                match = &v;
            }
        }
        if (match == nullptr) break;
        out += text.substr(start, found - start);
        out += match->value;
        start = found + match->name.size();
    }
    out += text.substr(start);
    return out;
}

}  // namespace ormel::support
