/*
 * Turns a component pattern string into a list of parts, and such a list back into a regular
 * expression or a pattern string. parse_pattern_string tokenizes the input and hands the tokens to
 * pattern_parser, which merges and encodes literal text and records each group as a part.
 * generate_regex_and_names and generate_pattern_string both read that list. They need the same
 * component_options as the parse, because a segment wildcard part stores no regexp and is rebuilt
 * from the delimiter.
 */
#include "urlpattern_parser.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "code_points.h"
#include "urlpattern_tokenizer.h"

namespace ormel::url {
namespace {

// A group whose regexp is exactly this text is stored as a full_wildcard part.
constexpr std::string_view full_wildcard_regexp = ".*";

[[nodiscard]] std::string_view modifier_string(part_modifier modifier) {
    switch (modifier) {
        case part_modifier::optional: return "?";
        case part_modifier::zero_or_more: return "*";
        case part_modifier::one_or_more: return "+";
        case part_modifier::none: break;
    }
    return "";
}

// Malformed UTF-8 makes U8_NEXT yield a negative value, which is mapped to U+FFFD. Empty text
// gives nullopt, so callers test the result first.
[[nodiscard]] std::optional<char32_t> first_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, i, static_cast<std::int32_t>(text.size()), c);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// Walks the tokens once, left to right. Literal text gathers in m_pending_fixed_value and becomes
// a part only when a group or the end needs it, so neighbouring literals are encoded as one run.
// Call run() once, since it moves the parts out.
class pattern_parser {
public:
    pattern_parser(std::vector<pattern_token> tokens, const component_options& options, encoding_callback encode)
        : m_tokens(std::move(tokens)),
          m_encode(encode),
          m_segment_wildcard(segment_wildcard_regexp(options)),
          m_options(options) {}

    // For "/users/:id" with prefix "/", the characters of "/users" go to the pending text. The
    // next slash is followed by a name and so becomes that group's prefix. The result is fixed
    // text "/users" and a segment wildcard named id with prefix "/".
    std::expected<std::vector<pattern_part>, pattern_error> run() {
        while (m_index < m_tokens.size()) {
            // All three are tried before deciding, because a character is a possible prefix only
            // when a name, regexp or wildcard comes right after it.
            const pattern_token* char_token = try_consume(pattern_token_type::character);
            const pattern_token* name_token = try_consume(pattern_token_type::name);
            const pattern_token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
            if (name_token != nullptr || regexp_or_wildcard != nullptr) {
                std::string prefix = char_token != nullptr ? char_token->value : std::string();
                // Only the component's own prefix is bound to the group, and a modifier then
                // covers it too: in the pathname "/a/:b?" the second slash is optional. Another
                // character stays literal text in front of the group.
                if (!prefix.empty() && prefix != m_options.prefix) {
                    m_pending_fixed_value += prefix;
                    prefix.clear();
                }
                if (!maybe_add_part_from_pending_fixed_value()) return fail();
                const pattern_token* modifier = try_consume_modifier();
                if (!add_part(prefix, name_token, regexp_or_wildcard, "", modifier)) return fail();
                continue;
            }
            const pattern_token* fixed = char_token;
            if (fixed == nullptr) fixed = try_consume(pattern_token_type::escaped_character);
            if (fixed != nullptr) {
                m_pending_fixed_value += fixed->value;
                continue;
            }
            // Braces hold text, at most one group, then text. A nested brace or a second group
            // therefore ends in the missing '}' error. With text alone, the first consume_text
            // takes it all and the suffix stays empty.
            if (try_consume(pattern_token_type::open) != nullptr) {
                const std::string prefix = consume_text();
                name_token = try_consume(pattern_token_type::name);
                regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
                const std::string suffix = consume_text();
                if (try_consume(pattern_token_type::close) == nullptr) return fail("missing '}' in pattern");
                const pattern_token* modifier = try_consume_modifier();
                if (!add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier)) return fail();
                continue;
            }
            if (!maybe_add_part_from_pending_fixed_value()) return fail();
            // Nothing was consumed in this round, so m_index is still in range and points at the
            // token that does not fit, such as the "?" in "a?".
            if (try_consume(pattern_token_type::end) == nullptr)
                return fail("unexpected '" + m_tokens[m_index].value + "' in pattern");
        }
        return std::move(m_parts);
    }

private:
    std::vector<pattern_token> m_tokens;
    encoding_callback m_encode;
    // The regexp a bare name such as ":id" stands for. add_part also compares against it to
    // recognise the same regexp written out.
    std::string m_segment_wildcard;
    // Held by reference, so the options must outlive the parser.
    const component_options& m_options;
    std::vector<pattern_part> m_parts;
    // Names taken so far, the numbered ones included.
    std::unordered_set<std::string> m_names;
    std::string m_pending_fixed_value;
    std::size_t m_index = 0;
    std::size_t m_next_numeric_name = 0;
    // Set by encode and add_part before they return false.
    std::optional<pattern_error> m_error;

    // An error already stored wins over the message, which is why callers reacting to a false
    // result pass none.
    std::unexpected<pattern_error> fail(std::string message = {}) {
        if (!m_error) m_error = pattern_error{std::move(message)};
        return std::unexpected(*m_error);
    }

    // Moves on only when the type matches, so a failed try leaves the token for the next one. The
    // pointer stays valid because m_tokens does not change during the parse.
    const pattern_token* try_consume(pattern_token_type type) {
        if (m_index >= m_tokens.size() || m_tokens[m_index].type != type) return nullptr;
        return &m_tokens[m_index++];
    }

    // An asterisk has its own token type because it can also be a wildcard; in this position it
    // means repetition.
    const pattern_token* try_consume_modifier() {
        if (const auto* token = try_consume(pattern_token_type::other_modifier)) return token;
        return try_consume(pattern_token_type::asterisk);
    }

    // After a name the asterisk is left unread, so ":a*" is a name with a modifier and not a name
    // followed by a wildcard.
    const pattern_token* try_consume_regexp_or_wildcard(const pattern_token* name_token) {
        const pattern_token* token = try_consume(pattern_token_type::regexp);
        if (name_token == nullptr && token == nullptr) token = try_consume(pattern_token_type::asterisk);
        return token;
    }

    // Stops at the first token that is not text and leaves it unread; the result may be empty.
    std::string consume_text() {
        std::string result;
        for (;;) {
            const pattern_token* token = try_consume(pattern_token_type::character);
            if (token == nullptr) token = try_consume(pattern_token_type::escaped_character);
            if (token == nullptr) return result;
            result += token->value;
        }
    }

    bool encode(std::string_view text, std::string& out) {
        auto encoded = m_encode(text);
        if (!encoded) {
            m_error = encoded.error();
            return false;
        }
        out = std::move(*encoded);
        return true;
    }

    bool maybe_add_part_from_pending_fixed_value() {
        if (m_pending_fixed_value.empty()) return true;
        std::string encoded;
        if (!encode(m_pending_fixed_value, encoded)) return false;
        m_pending_fixed_value.clear();
        m_parts.push_back({part_type::fixed_text, std::move(encoded), part_modifier::none, {}, {}, {}});
        return true;
    }

    bool add_part(const std::string& prefix, const pattern_token* name_token, const pattern_token* regexp_or_wildcard,
                  const std::string& suffix, const pattern_token* modifier_token) {
        part_modifier modifier = part_modifier::none;
        if (modifier_token != nullptr) {
            if (modifier_token->value == "?")
                modifier = part_modifier::optional;
            else if (modifier_token->value == "*")
                modifier = part_modifier::zero_or_more;
            else if (modifier_token->value == "+")
                modifier = part_modifier::one_or_more;
        }
        // Braces without a group or modifier add nothing, so "a{b}c" gathers as "abc" and ends up
        // as one fixed text part.
        if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == part_modifier::none) {
            m_pending_fixed_value += prefix;
            return true;
        }
        // Text waiting from before this group must become a part first, or the parts would be out
        // of order.
        if (!maybe_add_part_from_pending_fixed_value()) return false;
        if (name_token == nullptr && regexp_or_wildcard == nullptr) {
            // A group of fixed text with a modifier, such as "{abc}?". The suffix is part of the
            // same text run, so it is always empty here.
            if (prefix.empty()) return true;
            std::string encoded;
            if (!encode(prefix, encoded)) return false;
            m_parts.push_back({part_type::fixed_text, std::move(encoded), modifier, {}, {}, {}});
            return true;
        }
        std::string regexp_value;
        if (regexp_or_wildcard == nullptr) {
            regexp_value = m_segment_wildcard;
        } else if (regexp_or_wildcard->type == pattern_token_type::asterisk) {
            regexp_value = full_wildcard_regexp;
        } else {
            regexp_value = regexp_or_wildcard->value;
        }
        // The comparison is on the text, so "(.*)" is stored just like "*". The value is cleared
        // because the generators restore it from the type.
        part_type type = part_type::regexp;
        if (regexp_value == m_segment_wildcard) {
            type = part_type::segment_wildcard;
            regexp_value.clear();
        } else if (regexp_value == full_wildcard_regexp) {
            type = part_type::full_wildcard;
            regexp_value.clear();
        }
        std::string name;
        if (name_token != nullptr) {
            name = name_token->value;
        } else if (regexp_or_wildcard != nullptr) {
            name = std::to_string(m_next_numeric_name++);
        }
        // insert reports false for a name already present, so ":id/:id" is rejected.
        if (!m_names.insert(name).second) {
            m_error = pattern_error{"duplicate group name '" + name + "'"};
            return false;
        }
        // Only the literal prefix and suffix are encoded; regexp text is kept as written.
        std::string encoded_prefix;
        std::string encoded_suffix;
        if (!encode(prefix, encoded_prefix) || !encode(suffix, encoded_suffix)) return false;
        m_parts.push_back({type, std::move(regexp_value), modifier, std::move(name), std::move(encoded_prefix),
                           std::move(encoded_suffix)});
        return true;
    }
};

}  // namespace

component_options default_options() { return {"", "", false}; }
component_options hostname_options() { return {".", "", false}; }
component_options pathname_options() { return {"/", "/", false}; }

// Makes text match itself inside a regexp: "a.b" becomes "a\.b". Going byte by byte is fine for
// UTF-8, since the listed characters are ASCII and never occur inside a multi-byte sequence.
std::string escape_regexp_string(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    for (const char c : input) {
        if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    return result;
}

// Does the same for pattern syntax, where slash and dot are ordinary: "/a.b?" becomes "/a.b\?".
std::string escape_pattern_string(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    for (const char c : input) {
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    return result;
}

// Delimiter "/" gives "[^\/]+?", a lazy run of at least one character that is not a slash. An
// empty delimiter gives "[^]+?", which in ECMAScript syntax accepts any character.
std::string segment_wildcard_regexp(const component_options& options) {
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::expected<std::vector<pattern_part>, pattern_error> parse_pattern_string(std::string_view input,
                                                                             const component_options& options,
                                                                             encoding_callback encode) {
    auto tokens = tokenize(input, tokenize_policy::strict);
    if (!tokens) return std::unexpected(tokens.error());
    return pattern_parser(std::move(*tokens), options, encode).run();
}

// Each part that is not fixed text adds one name and one capture group, in the same order. The
// helper groups are written "(?:" so as not to shift that numbering, and a part's own regexp must
// not capture either. The anchors force a match of the whole component.
regex_and_names generate_regex_and_names(const std::vector<pattern_part>& parts, const component_options& options) {
    regex_and_names result{"^", {}};
    std::string& re = result.regex;
    for (const auto& part : parts) {
        if (part.type == part_type::fixed_text) {
            if (part.modifier == part_modifier::none) {
                re += escape_regexp_string(part.value);
            } else {
                re += "(?:" + escape_regexp_string(part.value) + ")";
                re += modifier_string(part.modifier);
            }
            continue;
        }
        result.names.push_back(part.name);
        std::string value = part.value;
        if (part.type == part_type::segment_wildcard)
            value = segment_wildcard_regexp(options);
        else if (part.type == part_type::full_wildcard)
            value = full_wildcard_regexp;
        const bool single = part.modifier == part_modifier::none || part.modifier == part_modifier::optional;
        // A quantifier directly on a capture would keep only the last repetition, so repeated
        // values get an inner "(?:" group and the capture goes around the whole run.
        if (part.prefix.empty() && part.suffix.empty()) {
            if (single)
                re += "(" + value + ")" + std::string(modifier_string(part.modifier));
            else
                re += "((?:" + value + ")" + std::string(modifier_string(part.modifier)) + ")";
            continue;
        }
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        // The modifier sits on the outer group, so an optional "/:id?" drops the slash together
        // with the value.
        if (single) {
            re += "(?:" + prefix + "(" + value + ")" + suffix + ")";
            re += modifier_string(part.modifier);
            continue;
        }
        // A repeated group with a prefix or suffix: the separators sit between the repetitions,
        // and the whole run is one capture.
        re += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
        // The expression already demands one repetition, so "+" needs no more and "*" only makes
        // it optional. In a pathname "/:id+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", which
        // captures "a/b" from "/a/b".
        if (part.modifier == part_modifier::zero_or_more) re += "?";
    }
    re += "$";
    return result;
}

// Writes the parts back as pattern text, adding braces where a part would otherwise be read
// together with its neighbour.
std::string generate_pattern_string(const std::vector<pattern_part>& parts, const component_options& options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const pattern_part& part = parts[index];
        const pattern_part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const pattern_part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
        if (part.type == part_type::fixed_text) {
            if (part.modifier == part_modifier::none) {
                result += escape_pattern_string(part.value);
            } else {
                result += "{" + escape_pattern_string(part.value) + "}";
                result += modifier_string(part.modifier);
            }
            continue;
        }
        // A name starting with a digit was numbered by the parser and is not written out.
        const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
        // Without braces a group can carry only the component's own prefix, and no suffix.
        bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        if (!needs_grouping && custom_name && part.type == part_type::segment_wildcard &&
            part.modifier == part_modifier::none && next != nullptr && next->prefix.empty() && next->suffix.empty()) {
            if (next->type == part_type::fixed_text) {
                // Fixed text "b" after ":id" would read as the name "idb", so the result is
                // "{:id}b".
                const auto c = first_code_point(next->value);
                needs_grouping = c && is_valid_name_code_point(*c, false);
            } else {
                // A numbered group is written without a name, so its "(...)" right after ":id"
                // would be taken as the regexp of id.
                needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
            }
        }
        // Fixed text ending in the prefix would lose it to this group on the next parse: "/{:id}"
        // written as "/:id" would make the slash part of the group.
        if (!needs_grouping && part.prefix.empty() && previous != nullptr && previous->type == part_type::fixed_text &&
            !previous->value.empty() && !options.prefix.empty() && previous->value.ends_with(options.prefix)) {
            needs_grouping = true;
        }
        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) result += ":" + part.name;
        if (part.type == part_type::regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == part_type::segment_wildcard && !custom_name) {
            result += "(" + segment_wildcard_regexp(options) + ")";
        } else if (part.type == part_type::full_wildcard) {
            // A bare asterisk right after a group such as ":a" would be read as its modifier, so
            // "(.*)" is written there. It is unambiguous at the start, after fixed text, after a
            // group that already has a modifier, or behind a brace or prefix. A custom name also
            // needs "(.*)", since ":a*" means repetition.
            if (!custom_name && (previous == nullptr || previous->type == part_type::fixed_text ||
                                 previous->modifier != part_modifier::none || needs_grouping || !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(" + std::string(full_wildcard_regexp) + ")";
            }
        }
        // The backslash ends the name: suffix "x" after ":id" is written "{:id\x}", because
        // "{:idx}" would name a different group.
        if (part.type == part_type::segment_wildcard && custom_name && !part.suffix.empty()) {
            const auto c = first_code_point(part.suffix);
            if (c && is_valid_name_code_point(*c, false)) result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        result += modifier_string(part.modifier);
    }
    return result;
}

}  // namespace ormel::url
