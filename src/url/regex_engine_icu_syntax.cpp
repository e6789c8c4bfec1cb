// ECMAScript ("v" flag) pattern grammar, checked and rewritten into ICU's pattern syntax.
//
// The output is plain ASCII: every literal other than an ASCII letter or digit is written as
// \x{...}, so no character of the input can take on a meaning in ICU that it did not have in
// ECMAScript. Capture groups are numbered the same way in both (named groups become plain groups
// and named back-references become numbered ones), so group i of ICU is group i of the source.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_points.h"
#include "regex_engine_icu.h"

namespace ormel::url::regex {
namespace {

// Bounds the recursion of the parser. Groups, lookarounds and classes share the count, and the
// top-level disjunction takes one level itself, so 127 nested groups pass and the 128th is
// refused.
constexpr int max_nesting = 128;
// Lies above the last code point, 0x10FFFF, so a look past the end compares unequal to every
// character the grammar tests for.
constexpr char32_t no_char = 0xFFFFFFFF;

// ECMAScript's \d, \w and \s as ICU sets: ASCII digits and word characters, and the ECMAScript
// white-space and line-terminator characters.
constexpr std::string_view digit_set = "[0-9]";
constexpr std::string_view not_digit_set = "[^0-9]";
constexpr std::string_view word_set = "[A-Za-z0-9_]";
constexpr std::string_view not_word_set = "[^A-Za-z0-9_]";
constexpr std::string_view space_set =
    "[\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}]";
constexpr std::string_view not_space_set =
    "[^\\x{9}-\\x{D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}]";
// "." without the dotAll flag: anything but a line terminator.
constexpr std::string_view dot_set = "[^\\x{A}\\x{D}\\x{2028}\\x{2029}]";
// Excludes every code point, so it matches nothing; this is the meaning of "[]". Wrapped in
// another negation for "[^]", it matches any character.
constexpr std::string_view empty_set = "[^\\x{0}-\\x{10FFFF}]";
// Holds when exactly one side is a word character. The negative lookarounds also succeed at the
// ends of the input, so an edge counts as a non-word neighbour.
constexpr std::string_view word_boundary = "(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";
constexpr std::string_view not_word_boundary =
    "(?:(?<=[A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<![A-Za-z0-9_])(?![A-Za-z0-9_]))";

[[nodiscard]] bool is_syntax_character(char32_t c) {
    // The range test must come before the cast: U+0124 cut down to a char would be 0x24, which is
    // '$'. The two class predicates below rely on the same guard.
    return c < 0x80 && std::string_view("^$\\.*+?()[]{}|").find(static_cast<char>(c)) != std::string_view::npos;
}

[[nodiscard]] bool is_class_set_syntax_character(char32_t c) {
    return c < 0x80 && std::string_view("()[]{}/-\\|").find(static_cast<char>(c)) != std::string_view::npos;
}

[[nodiscard]] bool is_class_set_reserved_punctuator(char32_t c) {
    return c < 0x80 && std::string_view("&-!#%,:;<=>@`~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The doubled punctuators that the "v" flag reserves inside classes.
[[nodiscard]] bool is_reserved_double_punctuator_char(char32_t c) {
    return c < 0x80 && std::string_view("&!#$%*+,.:;<=>?@^`~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The value of a hexadecimal digit, or nothing for any other code point (the end of the
// pattern included).
[[nodiscard]] std::optional<unsigned> hex_value(char32_t c) {
    if (!url::is_ascii_hex_digit(c)) return std::nullopt;
    return static_cast<unsigned>(url::hex_value(c));
}

[[nodiscard]] std::string hex_escape(char32_t c) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string hex;
    // The loop runs at least once so that zero still gets a digit: U+0000 becomes \x{0}. Digits
    // come out lowest first and are put in front, so 0xA0 gives "A0".
    do {
        hex.insert(hex.begin(), digits[c & 0xF]);
        c >>= 4;
    } while (c != 0);
    return "\\x{" + hex + "}";
}

[[nodiscard]] std::string literal(char32_t c) {
    if (url::is_ascii_alphanumeric(c)) return std::string(1, static_cast<char>(c));
    return hex_escape(c);
}

[[nodiscard]] bool is_group_name_char(char32_t c, bool first) {
    if (c == '$' || c == '_') return true;
    // The two joiner characters may appear inside a name but not begin it.
    if (!first && (c == 0x200C || c == 0x200D)) return true;
    return u_hasBinaryProperty(static_cast<UChar32>(c), first ? UCHAR_ID_START : UCHAR_ID_CONTINUE);
}

// One element of a class union: a single character, a range, or a set of its own.
struct class_item {
    // A range is kept apart from the other kinds because it may join a union but may not be an
    // operand of && or --.
    enum class kind { character, range, set };
    kind what = kind::character;
    std::string text;

    // The item as a self-contained ICU set, for use as an operand of && or --.
    [[nodiscard]] std::string as_set() const { return what == kind::set ? text : "[" + text + "]"; }
};

// A recursive-descent parser that writes its output as it reads. The parsing methods take input
// from m_src at m_pos and append to m_out, or to a string of the caller's while inside a class. A
// false or empty result means that fail has recorded an error and the whole translation must stop.
// An instance serves for one run, because run moves its results out.
class translator {
public:
    explicit translator(std::u32string source) : m_src(std::move(source)) {}

    [[nodiscard]] std::expected<icu_translation, regex_error> run() {
        // The group names must be known before parsing starts, since back-references are checked
        // against them.
        prescan_groups();
        // A disjunction stops only at the end or at a ')' that it did not open, so input left over
        // here means the parentheses do not balance.
        if (disjunction() && !at_end()) fail(peek() == ')' ? "unmatched ')'" : "unexpected character");
        if (m_error) return std::unexpected(regex_error{regex_error::kind::syntax, *m_error});
        return icu_translation{std::move(m_out), m_names.size(), std::move(m_unset_when_empty)};
    }

private:
    std::u32string m_src;
    std::size_t m_pos = 0;
    std::string m_out;
    // One entry per capture group, in order: its name, or empty for an unnamed group.
    std::vector<std::u32string> m_names;
    // Holds the first error. Once it is set, run discards the output, however much was written.
    std::optional<std::string> m_error;
    int m_depth = 0;
    // Index from 0 of the next capture group to open. It advances at the opening parenthesis,
    // which gives outer groups lower numbers than the groups inside them.
    std::size_t m_next_capture = 0;
    // The captures of the atom just read when it was a capture group, and the smallest repetition
    // count of the quantifier just read.
    std::optional<std::pair<std::size_t, std::size_t>> m_atom_captures;
    std::uint64_t m_quantifier_min = 1;
    std::vector<std::pair<std::size_t, std::size_t>> m_unset_when_empty;

    [[nodiscard]] bool at_end() const { return m_pos >= m_src.size(); }
    [[nodiscard]] char32_t peek(std::size_t ahead = 0) const {
        // Looking past the end is allowed and gives no_char, so callers can test several
        // characters ahead without checking the length.
        return m_pos + ahead < m_src.size() ? m_src[m_pos + ahead] : no_char;
    }

    bool fail(std::string_view message) {
        // Later failures do not replace the message, so the error names the first problem found.
        // The false result lets a caller fail and return in one statement.
        if (!m_error) m_error = std::string(message);
        return false;
    }

    // Back-references may point forwards, so the groups are counted (and named) before the real
    // pass. Malformed input is left to the real pass to report.
    void prescan_groups() {
        scan_capture_groups(std::u32string_view(m_src), [&](std::u32string_view name) { m_names.emplace_back(name); });
    }

    bool enter() {
        // Failing paths return without calling leave. That leaves the depth too high, which does
        // not matter because the first failure ends the translation.
        if (++m_depth > max_nesting) return fail("pattern nested too deeply");
        return true;
    }
    void leave() { --m_depth; }

    bool disjunction() {
        // Serves the whole pattern, groups and lookarounds alike. It leaves a closing parenthesis
        // unread, because only the caller knows whether one is due. Empty alternatives are
        // accepted, so "a|" is copied through as "a|".
        if (!enter()) return false;
        if (!alternative()) return false;
        while (peek() == '|') {
            ++m_pos;
            m_out += '|';
            if (!alternative()) return false;
        }
        leave();
        return true;
    }

    bool alternative() {
        while (!at_end() && peek() != '|' && peek() != ')') {
            if (!term()) return false;
        }
        return true;
    }

    bool expect_close_paren() {
        if (peek() != ')') return fail("missing ')'");
        ++m_pos;
        m_out += ')';
        return true;
    }

    // Assertions cannot take a quantifier in Unicode mode.
    bool no_quantifier() {
        const char32_t c = peek();
        if (c == '*' || c == '+' || c == '?' || c == '{') return fail("nothing to repeat");
        return true;
    }

    bool term() {
        const char32_t c = peek();
        if (c == '^') {
            ++m_pos;
            // There is no multiline flag here, so '^' means the start of the input only.
            m_out += "\\A";
            return no_quantifier();
        }
        if (c == '$') {
            ++m_pos;
            // ICU's own '$' would also match before a line terminator that ends the input; \z
            // matches only at the very end.
            m_out += "\\z";
            return no_quantifier();
        }
        if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
            m_out += peek(1) == 'b' ? word_boundary : not_word_boundary;
            m_pos += 2;
            return no_quantifier();
        }
        // Lookarounds are handled here rather than in group because they are assertions and must
        // refuse a quantifier. Any other "(?" form falls through to atom.
        if (c == '(' && peek(1) == '?') {
            const bool ahead = peek(2) == '=' || peek(2) == '!';
            const bool behind = peek(2) == '<' && (peek(3) == '=' || peek(3) == '!');
            if (ahead || behind) {
                const bool negative = (ahead ? peek(2) : peek(3)) == '!';
                // Skips "(?=" or "(?!" (three characters), or "(?<=" or "(?<!" (four).
                m_pos += ahead ? 3 : 4;
                m_out += behind ? "(?<" : "(?";
                m_out += negative ? '!' : '=';
                if (!disjunction() || !expect_close_paren()) return false;
                return no_quantifier();
            }
        }
        // Only group sets this field, so it must be cleared first; otherwise in "(a)b*" the star
        // on b would be credited to the group before it.
        m_atom_captures.reset();
        if (!atom()) return false;
        const auto captures = m_atom_captures;
        if (!quantifier()) return false;
        // For "(a(b))*" this records {0, 1}. Inner groups finish first, so their ranges precede
        // the ranges of the groups around them.
        if (captures && m_quantifier_min == 0) m_unset_when_empty.push_back(*captures);
        return true;
    }

    bool atom() {
        const char32_t c = peek();
        // '|' and ')' never reach this switch, because alternative stops at them. A quantifier
        // character here has no atom before it, which is also how a doubled quantifier such as
        // "a**" is caught.
        switch (c) {
            case '.':
                ++m_pos;
                m_out += dot_set;
                return true;
            case '(': return group();
            case '[': {
                std::string set;
                if (!character_class(set)) return false;
                m_out += set;
                return true;
            }
            case '\\': return atom_escape();
            case '*':
            case '+':
            case '?':
            case '{': return fail("nothing to repeat");
            case ']':
            case '}': return fail("lone bracket");
            default:
                ++m_pos;
                m_out += literal(c);
                return true;
        }
    }

    bool group() {
        bool capturing = true;
        if (peek(1) != '?') {
            ++m_pos;
            m_out += '(';
        } else if (peek(2) == ':') {
            m_pos += 3;
            m_out += "(?:";
            capturing = false;
        } else if (peek(2) == '<') {
            m_pos += 3;
            // The name is checked and then dropped, since the output uses a plain group; named
            // references are resolved through m_names instead.
            if (!group_name().has_value()) return false;
            m_out += '(';
        } else {
            // Inline flags, atomic groups and other ICU-only "(?" forms end here, so they never
            // reach ICU.
            return fail("invalid group");
        }
        // Groups inside are numbered while disjunction runs, so afterwards m_next_capture - 1 is
        // the last of them. For "(a(b)(c))", first is 0 and the counter ends at 3, giving the
        // range {0, 2}.
        const std::size_t first = m_next_capture;
        if (capturing) ++m_next_capture;
        if (!disjunction() || !expect_close_paren()) return false;
        // Only a repeated capture group is tracked: the span of a non-capturing group is not
        // known after the match, so "(?:(a*))?" keeps ICU's reading of an empty repetition.
        m_atom_captures.reset();
        if (capturing) m_atom_captures = std::pair{first, m_next_capture - 1};
        return true;
    }

    // Reads "name>" (the opening "<" already consumed).
    std::optional<std::u32string> group_name() {
        std::u32string name;
        while (!at_end() && peek() != '>') {
            // An empty name means that this is the first character, which has the stricter rule.
            if (!is_group_name_char(peek(), name.empty())) {
                fail("invalid group name");
                return std::nullopt;
            }
            name.push_back(peek());
            ++m_pos;
        }
        if (at_end() || name.empty()) {
            fail("invalid group name");
            return std::nullopt;
        }
        ++m_pos;
        return name;
    }

    bool quantifier() {
        // Must be reset on every call, because term reads it even when no quantifier follows the
        // atom.
        m_quantifier_min = 1;  // no quantifier: exactly once
        std::string text;
        const char32_t c = peek();
        if (c == '*' || c == '+' || c == '?') {
            ++m_pos;
            text = static_cast<char>(c);
            m_quantifier_min = c == '+' ? 1 : 0;
        } else if (c == '{') {
            ++m_pos;
            const auto low = number();
            if (!low) return fail("incomplete quantifier");
            // Starting from low makes "{3}" an exact count that passes the order check below.
            // After a comma the value is read again, and a missing one, as in "{2,}", means no
            // upper bound.
            std::optional<std::uint64_t> high = low;
            bool open_ended = false;
            if (peek() == ',') {
                ++m_pos;
                high = number();
                open_ended = !high;
            }
            if (peek() != '}') return fail("incomplete quantifier");
            ++m_pos;
            if (high && *high < *low) return fail("numbers out of order in quantifier");
            m_quantifier_min = *low;
            // The text is rebuilt from the numbers and not copied, so "{02,2}" comes out as "{2}"
            // and "{2,5}" is unchanged.
            text = "{" + std::to_string(*low);
            if (open_ended) {
                text += ",";
            } else if (high != low) {
                text += "," + std::to_string(*high);
            }
            text += "}";
        } else {
            return true;
        }
        // Only the lazy '?' may follow. A '+' here would make the quantifier possessive in ICU,
        // but it is left for the next term, which rejects it.
        if (peek() == '?') {
            ++m_pos;
            text += '?';
        }
        m_out += text;
        return true;
    }

    // Decimal digits, saturating far above any count ICU accepts so that the engine rejects it.
    std::optional<std::uint64_t> number() {
        if (!url::is_ascii_digit(peek())) return std::nullopt;
        std::uint64_t value = 0;
        while (url::is_ascii_digit(peek())) {
            // Growth stops once the value passes 2^40, so the largest result is about 1.1e13 and
            // cannot overflow 64 bits. The remaining digits are still consumed.
            value = value > (1ULL << 40) ? value : value * 10 + (peek() - '0');
            ++m_pos;
        }
        return value;
    }

    bool atom_escape() {
        // The position stays on the backslash until a branch accepts the escape. \b and \B do not
        // arrive here, as term has already taken them.
        const char32_t c = peek(1);
        if (c == no_char) return fail("\\ at end of pattern");
        if (const auto set = class_escape(c)) {
            m_pos += 2;
            m_out += *set;
            return true;
        }
        if (c == 'p' || c == 'P') {
            std::string text;
            if (!property(text)) return false;
            m_out += text;
            return true;
        }
        if (c == 'k') {
            m_pos += 2;
            if (peek() != '<') return fail("invalid named reference");
            ++m_pos;
            const auto name = group_name();
            if (!name) return false;
            for (std::size_t i = 0; i < m_names.size(); ++i) {
                if (m_names[i] == *name) {
                    // The wrapper ends the number: "\k<n>0" for group 1 would otherwise become
                    // "\10", which could be read as a reference to group 10.
                    m_out += "(?:\\" + std::to_string(i + 1) + ")";
                    return true;
                }
            }
            return fail("invalid named reference");
        }
        if (c >= '1' && c <= '9') {
            // Skips just the backslash, so number starts at the first digit.
            ++m_pos;
            const auto index = number();
            // A number above the group count is an error and not an octal escape: \10 in a pattern
            // with three groups is refused.
            if (!index || *index > m_names.size()) return fail("invalid back-reference");
            m_out += "(?:\\" + std::to_string(*index) + ")";
            return true;
        }
        const auto code_point = character_escape(false);
        if (!code_point) return false;
        m_out += literal(*code_point);
        return true;
    }

    [[nodiscard]] static std::optional<std::string_view> class_escape(char32_t c) {
        // Used both outside and inside classes. Each result is a complete bracketed set, so it can
        // stand as an atom or nest in a larger set: "[\d_]" becomes "[[0-9]\x{5F}]".
        switch (c) {
            case 'd': return digit_set;
            case 'D': return not_digit_set;
            case 'w': return word_set;
            case 'W': return not_word_set;
            case 's': return space_set;
            case 'S': return not_space_set;
            default: return std::nullopt;
        }
    }

    // \p{Name} or \p{Name=Value}; ICU knows the same property names and values.
    bool property(std::string& out) {
        const bool negated = peek(1) == 'P';
        m_pos += 2;
        if (peek() != '{') return fail("invalid property name");
        ++m_pos;
        std::string name;
        while (!at_end() && peek() != '}') {
            const char32_t c = peek();
            // Keeping to these characters lets the name be copied to ICU unescaped. Spaces and
            // hyphens, which ICU's looser name matching would accept, are refused.
            if (!url::is_ascii_alphanumeric(c) && c != '_' && c != '=') return fail("invalid property name");
            name += static_cast<char>(c);
            ++m_pos;
        }
        if (at_end() || name.empty()) return fail("invalid property name");
        ++m_pos;
        // With '=' only these three properties and their short names are taken, with one '=' and a
        // value that is not empty. "Script=Greek" splits at 6 into the key "Script"; "sc=" is
        // refused. Whether the value exists is left to ICU.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            static constexpr std::array<std::string_view, 6> keys = {"General_Category",  "gc", "Script", "sc",
                                                                     "Script_Extensions", "scx"};
            const std::string_view key = std::string_view(name).substr(0, eq);
            bool known = false;
            for (auto k : keys) known = known || k == key;
            if (!known || eq + 1 == name.size() || name.find('=', eq + 1) != std::string::npos)
                return fail("invalid property name");
        }
        out = (negated ? "\\P{" : "\\p{") + name + "}";
        return true;
    }

    // A CharacterEscape starting at the backslash; consumes it and returns its code point.
    std::optional<char32_t> character_escape(bool in_class) {
        const char32_t c = peek(1);
        // Moves the position only when an escape is accepted; length counts the backslash.
        auto done = [&](std::size_t length, char32_t value) -> std::optional<char32_t> {
            m_pos += length;
            return value;
        };
        switch (c) {
            case 'f': return done(2, 0x0C);
            case 'n': return done(2, 0x0A);
            case 'r': return done(2, 0x0D);
            case 't': return done(2, 0x09);
            case 'v': return done(2, 0x0B);
            case 'c': {
                const char32_t letter = peek(2);
                // Upper and lower case give the same control character: 'J' is 74 and 'j' is 106,
                // and both leave 10, a line feed.
                if (url::is_ascii_alpha(letter)) return done(3, letter % 32);
                fail("invalid control escape");
                return std::nullopt;
            }
            case '0':
                // A digit after \0 would make it an old-style octal escape, which Unicode mode
                // forbids.
                if (url::is_ascii_digit(peek(2))) {
                    fail("invalid decimal escape");
                    return std::nullopt;
                }
                return done(2, 0);
            case 'x': {
                const auto high = hex_value(peek(2));
                const auto low = hex_value(peek(3));
                if (!high || !low) {
                    fail("invalid \\x escape");
                    return std::nullopt;
                }
                return done(4, *high * 16 + *low);
            }
            case 'u': return unicode_escape();
            default: break;
        }
        // Inside a class \b is a backspace; outside one it is the word boundary.
        if (in_class && c == 'b') return done(2, 0x08);
        if (in_class && is_class_set_reserved_punctuator(c)) return done(2, c);
        // Only punctuation with a meaning in the syntax may be escaped as itself. Other escapes,
        // such as \h, fail here and so cannot pick up a meaning from ICU.
        if (is_syntax_character(c) || c == '/') return done(2, c);
        fail("invalid escape");
        return std::nullopt;
    }

    std::optional<std::uint32_t> four_hex(std::size_t at) const {
        // The offset is counted from m_pos and nothing is consumed, so the caller can try a second
        // escape and still give it up.
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto digit = hex_value(peek(at + i));
            if (!digit) return std::nullopt;
            value = value * 16 + *digit;
        }
        return value;
    }

    std::optional<char32_t> unicode_escape() {
        if (peek(2) == '{') {
            std::size_t i = 3;
            std::uint32_t value = 0;
            while (const auto digit = hex_value(peek(i))) {
                value = value * 16 + *digit;
                // Stopping at the first value past the limit keeps the next multiplication within
                // 32 bits, however many digits follow.
                if (value > 0x10FFFF) break;
                ++i;
            }
            if (i == 3 || value > 0x10FFFF || peek(i) != '}') {
                fail("invalid unicode escape");
                return std::nullopt;
            }
            m_pos += i + 1;
            return value;
        }
        const auto unit = four_hex(2);
        if (!unit) {
            fail("invalid unicode escape");
            return std::nullopt;
        }
        // A lead surrogate escape followed by a trail surrogate escape is one code point.
        if (*unit >= 0xD800 && *unit <= 0xDBFF && peek(6) == '\\' && peek(7) == 'u') {
            // Without a matching trail the lead is returned alone and the second escape is read
            // separately.
            if (const auto trail = four_hex(8); trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
                m_pos += 12;
                return 0x10000 + ((*unit - 0xD800) << 10) + (*trail - 0xDC00);
            }
        }
        m_pos += 6;
        return *unit;
    }

    // [ ... ] with the "v" flag's class contents: a union, or a chain of && or of --.
    bool character_class(std::string& out) {
        if (!enter()) return false;
        ++m_pos;
        const bool negated = peek() == '^';
        if (negated) ++m_pos;
        std::string inner;
        if (!class_contents(inner)) return false;
        if (peek() != ']') return fail("unterminated character class");
        ++m_pos;
        // The contents always come back as a complete set, so negation only wraps them: "[^ab]"
        // becomes "[^[ab]]".
        out = negated ? "[^" + inner + "]" : inner;
        leave();
        return true;
    }

    [[nodiscard]] bool at_operator(char32_t op) const { return peek() == op && peek(1) == op; }

    bool class_contents(std::string& out) {
        // The closing bracket is left unread on every successful path, for character_class to
        // consume.
        if (peek() == ']') {
            out = empty_set;
            return true;
        }
        class_item first;
        if (!class_union_item(first)) return false;
        // Only the first item decides whether this is an operator chain. "[ab--c]" therefore falls
        // through to the union below and is refused there; it has to be written with a nested
        // class.
        for (const char32_t op : {U'&', U'-'}) {
            if (!at_operator(op)) continue;
            // "[a-z--b]" is refused, while "[[a-z]--b]" is accepted because the nested class is a
            // set.
            if (first.what == class_item::kind::range) return fail("invalid set operation");
            std::string acc = first.as_set();
            while (at_operator(op)) {
                m_pos += 2;
                if (op == '&' && peek() == '&') return fail("invalid set operation");
                class_item next;
                if (!class_operand(next)) return false;
                // Brackets are added at every step so that the chain groups from the left:
                // "[a--b--c]" becomes "[[[a]--[b]]--[c]]".
                acc = "[" + acc + (op == '&' ? "&&" : "--") + next.as_set() + "]";
            }
            // Also catches a chain that mixes operators, such as "[a&&b--c]", since the loop stops
            // at the other operator.
            if (peek() != ']') return fail("invalid set operation");
            out = std::move(acc);
            return true;
        }
        std::string items = first.text;
        while (!at_end() && peek() != ']') {
            if (at_operator('&') || at_operator('-')) return fail("invalid set operation");
            class_item next;
            if (!class_union_item(next)) return false;
            items += next.text;
        }
        out = "[" + items + "]";
        return true;
    }

    // A nested class, a class escape or a property: an operand that is a set.
    std::optional<bool> set_operand(class_item& item) {
        // The result has three states: no value means that the item is not a set and nothing was
        // consumed, true means that it was read, and false means that an error was recorded.
        if (peek() == '[') {
            item.what = class_item::kind::set;
            return character_class(item.text);
        }
        if (peek() != '\\') return std::nullopt;
        if (const auto set = class_escape(peek(1))) {
            m_pos += 2;
            item = {class_item::kind::set, std::string(*set)};
            return true;
        }
        if (peek(1) == 'p' || peek(1) == 'P') {
            item.what = class_item::kind::character;  // a \p item, wrapped when used as a set
            return property(item.text);
        }
        if (peek(1) == 'q') return fail("string alternatives in classes are not supported");
        return std::nullopt;
    }

    bool class_operand(class_item& item) {
        // No range is tried here, so in "[\w--a-c]" only the 'a' is read and the chain then fails
        // on the '-'.
        if (const auto done = set_operand(item)) return *done;
        const auto c = class_set_character();
        if (!c) return false;
        item = {class_item::kind::character, literal(*c)};
        return true;
    }

    bool class_union_item(class_item& item) {
        if (const auto done = set_operand(item)) return *done;
        const auto low = class_set_character();
        if (!low) return false;
        // A doubled '-' is the subtraction operator, so it is left for class_contents and the
        // character stands alone.
        if (peek() == '-' && peek(1) != '-') {
            ++m_pos;
            // The upper end must be a single character; "[a-\d]" fails here because \d is a set
            // and not a character escape.
            const auto high = class_set_character();
            if (!high) return false;
            if (*high < *low) return fail("range out of order in character class");
            // The text carries no brackets, so it can be joined directly to the other items of a
            // union.
            item = {class_item::kind::range, literal(*low) + "-" + literal(*high)};
            return true;
        }
        item = {class_item::kind::character, literal(*low)};
        return true;
    }

    std::optional<char32_t> class_set_character() {
        const char32_t c = peek();
        if (c == no_char) {
            fail("unterminated character class");
            return std::nullopt;
        }
        if (c == '\\') return character_escape(true);
        // A punctuator from the second list is refused only when doubled: "[a&]" is valid but
        // "[&&]" is not.
        if (is_class_set_syntax_character(c) || (is_reserved_double_punctuator_char(c) && peek(1) == c)) {
            fail("invalid character in character class");
            return std::nullopt;
        }
        ++m_pos;
        return c;
    }
};

}  // namespace

std::expected<icu_translation, regex_error> translate_to_icu(std::string_view pattern) {
    std::u32string code_points;
    // Each code point takes at least one byte, so this is always enough room.
    code_points.reserve(pattern.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pattern.data());
    const auto length = static_cast<std::int32_t>(pattern.size());
    // ICU's decoding macro works with 32-bit indices, so a longer pattern is refused before length
    // is used.
    if (pattern.size() > static_cast<std::size_t>(INT32_MAX))
        return std::unexpected(regex_error{regex_error::kind::syntax, "pattern too long"});
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // Advances i past one sequence and sets c negative when the bytes are ill-formed, so the
        // translator only ever sees decoded code points.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return std::unexpected(regex_error{regex_error::kind::syntax, "pattern is not UTF-8"});
        code_points.push_back(static_cast<char32_t>(c));
    }
    return translator(std::move(code_points)).run();
}

}  // namespace ormel::url::regex
