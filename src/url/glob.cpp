#include "glob.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ormel::url::glob {
namespace {

// A decoded character: a code point, or a byte of an ill-formed sequence placed above the code
// point range so that it equals only the same byte.
using unit = std::uint32_t;
constexpr unit stray_byte_base = 0x110000;

[[nodiscard]] std::vector<unit> decode(std::string_view text) {
    std::vector<unit> units;
    units.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            // Each byte of a bad sequence stands alone.
            for (std::int32_t j = start; j < i; ++j) units.push_back(stray_byte_base + bytes[j]);
        } else {
            units.push_back(static_cast<unit>(c));
        }
    }
    return units;
}

struct named_class {
    std::string_view name;
    bool (*test)(unit);
};

[[nodiscard]] bool in(unit c, unit low, unit high) { return c >= low && c <= high; }
[[nodiscard]] bool is_upper(unit c) { return in(c, 'A', 'Z'); }
[[nodiscard]] bool is_lower(unit c) { return in(c, 'a', 'z'); }
[[nodiscard]] bool is_digit(unit c) { return in(c, '0', '9'); }
[[nodiscard]] bool is_alpha(unit c) { return is_upper(c) || is_lower(c); }
[[nodiscard]] bool is_alnum(unit c) { return is_alpha(c) || is_digit(c); }
[[nodiscard]] bool is_graph(unit c) { return in(c, 0x21, 0x7E); }

// The POSIX classes in their C-locale (ASCII) meaning.
constexpr std::array<named_class, 12> classes = {{
    {"alnum", is_alnum},
    {"alpha", is_alpha},
    {"blank", [](unit c) { return c == ' ' || c == '\t'; }},
    {"cntrl", [](unit c) { return c < 0x20 || c == 0x7F; }},
    {"digit", is_digit},
    {"graph", is_graph},
    {"lower", is_lower},
    {"print", [](unit c) { return in(c, 0x20, 0x7E); }},
    {"punct", [](unit c) { return is_graph(c) && !is_alnum(c); }},
    {"space", [](unit c) { return c == ' ' || in(c, '\t', '\r'); }},
    {"upper", is_upper},
    {"xdigit", [](unit c) { return is_digit(c) || in(c, 'a', 'f') || in(c, 'A', 'F'); }},
}};

class matcher {
public:
    matcher(std::vector<unit> pattern, std::vector<unit> label)
        : m_pattern(std::move(pattern)), m_label(std::move(label)) {}

    // Greedy matching that, on a mismatch, retries from the most recent `*` with one more
    // character consumed: only the last star ever needs revisiting, so this is O(pattern × label).
    [[nodiscard]] bool run() const {
        std::size_t p = 0;
        std::size_t l = 0;
        std::size_t star_p = npos;
        std::size_t star_l = 0;
        while (l < m_label.size()) {
            if (p < m_pattern.size() && m_pattern[p] == '*') {
                star_p = ++p;
                star_l = l;
                continue;
            }
            if (p < m_pattern.size()) {
                if (const auto next = step(p, m_label[l]); next != npos) {
                    p = next;
                    ++l;
                    continue;
                }
            }
            if (star_p == npos) return false;
            p = star_p;
            l = ++star_l;
        }
        while (p < m_pattern.size() && m_pattern[p] == '*') ++p;
        return p == m_pattern.size();
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<unit> m_pattern;
    std::vector<unit> m_label;

    // Matches one label character against the pattern element at `p` (not a star); returns the
    // index after the element, or npos.
    [[nodiscard]] std::size_t step(std::size_t p, unit c) const {
        const unit head = m_pattern[p];
        if (head == '?') return p + 1;
        if (head == '[') {
            bool matched = false;
            if (const auto end = bracket(p, c, matched); end != npos) return matched ? end : npos;
            return c == '[' ? p + 1 : npos;  // no closing bracket: a literal '['
        }
        if (head == '\\' && p + 1 < m_pattern.size()) return m_pattern[p + 1] == c ? p + 2 : npos;
        return head == c ? p + 1 : npos;
    }

    // Reads the bracket expression at `p`; returns the index after its ']' (npos when it has
    // none) and sets `matched`.
    [[nodiscard]] std::size_t bracket(std::size_t p, unit c, bool& matched) const {
        std::size_t i = p + 1;
        const bool negated = i < m_pattern.size() && (m_pattern[i] == '!' || m_pattern[i] == '^');
        if (negated) ++i;
        bool found = false;
        bool valid = true;
        bool first = true;
        while (i < m_pattern.size()) {
            unit low = m_pattern[i];
            if (low == ']' && !first) {
                matched = valid && (found != negated);
                return i + 1;
            }
            first = false;
            if (low == '[' && i + 1 < m_pattern.size() &&
                (m_pattern[i + 1] == ':' || m_pattern[i + 1] == '=' || m_pattern[i + 1] == '.')) {
                const unit kind = m_pattern[i + 1];
                std::size_t j = i + 2;
                while (j + 1 < m_pattern.size() && !(m_pattern[j] == kind && m_pattern[j + 1] == ']')) ++j;
                if (j + 1 < m_pattern.size()) {
                    const std::vector<unit> name(m_pattern.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                                 m_pattern.begin() + static_cast<std::ptrdiff_t>(j));
                    if (kind == ':') {
                        const named_class* known = nullptr;
                        for (const auto& entry : classes) {
                            if (std::equal(name.begin(), name.end(), entry.name.begin(), entry.name.end()))
                                known = &entry;
                        }
                        if (known == nullptr)
                            valid = false;  // fnmatch fails on unknown classes
                        else if (known->test(c))
                            found = true;
                    } else if (name.size() == 1) {
                        // Equivalence classes and collating symbols of one character are that
                        // character in a locale-free matcher.
                        if (name[0] == c) found = true;
                    } else {
                        valid = false;
                    }
                    i = j + 2;
                    continue;
                }
            }
            if (low == '\\' && i + 1 < m_pattern.size()) low = m_pattern[++i];
            ++i;
            if (i + 1 < m_pattern.size() && m_pattern[i] == '-' && m_pattern[i + 1] != ']') {
                unit high = m_pattern[i + 1];
                i += 2;
                if (high == '\\' && i < m_pattern.size()) high = m_pattern[i++];
                if (c >= low && c <= high) found = true;
                continue;
            }
            if (c == low) found = true;
        }
        return npos;
    }
};

}  // namespace

bool matches(std::string_view pattern, std::string_view label) { return matcher(decode(pattern), decode(label)).run(); }

}  // namespace ormel::url::glob
