/*
 * Cuts a pattern string into typed tokens in one left-to-right pass over its UTF-8 bytes. The loop
 * reads the code point at the current token's start and dispatches on it; names and regexp groups
 * then scan ahead for their own end. Adding a token also moves the start position to where the
 * next one begins, so each successful step makes progress. Malformed input goes through one error
 * path, which either stops the run with a message or records an invalid token and goes on.
 */
#include "urlpattern_tokenizer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>

namespace ormel::url {
namespace {

// Holds the state of a single run, since run() moves the token list out. The input is borrowed and
// must outlive the object; tokens own copies of their text.
class tokenizer {
public:
    tokenizer(std::string_view input, tokenize_policy policy) : m_input(input), m_policy(policy) {}

    std::expected<std::vector<pattern_token>, pattern_error> run() {
        while (m_index < m_input.size()) {
            // Seeks instead of reading on: name() has already read the code point that ended the
            // name, and a lenient error resumes just after the opening character however far the
            // scan had got.
            seek_and_next(m_index);
            // step() returns false only after m_error was set, so the dereference is valid.
            if (!step()) return std::unexpected(pattern_error{*m_error});
        }
        add_token_with_default_length(pattern_token_type::end, m_index, m_index);
        return std::move(m_tokens);
    }

private:
    std::string_view m_input;
    tokenize_policy m_policy;
    std::vector<pattern_token> m_tokens;
    std::size_t m_index = 0;       // where the token being read starts
    std::size_t m_next_index = 0;  // just past the last code point read
    char32_t m_code_point = 0;
    std::optional<std::string> m_error;

    // Reads the code point at m_next_index. Ill-formed UTF-8 reads as U+FFFD over the bad bytes.
    void next_code_point() {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_input.data());
        auto i = static_cast<std::int32_t>(m_next_index);
        UChar32 c = 0;
        U8_NEXT(bytes, i, static_cast<std::int32_t>(m_input.size()), c);
        // Only the classification sees U+FFFD: token values are cut from m_input and keep the
        // original bytes.
        m_code_point = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        m_next_index = static_cast<std::size_t>(i);
    }

    void seek_and_next(std::size_t index) {
        m_next_index = index;
        next_code_point();
    }

    void add_token(pattern_token_type type, std::size_t next_position, std::size_t value_position,
                   std::size_t value_length) {
        // The token records m_index before it moves on. Its value may start later: for ":id" the
        // index is 0 and the value starts at 1.
        m_tokens.push_back({type, m_index, std::string(m_input.substr(value_position, value_length))});
        m_index = next_position;
    }

    void add_token_with_default_length(pattern_token_type type, std::size_t next_position, std::size_t value_position) {
        add_token(type, next_position, value_position, next_position - value_position);
    }

    void add_token_with_default_position_and_length(pattern_token_type type) {
        add_token_with_default_length(type, m_next_index, m_index);
    }

    // Returns false when the strict policy turns the error into a failure.
    bool tokenizing_error(std::size_t next_position, std::size_t value_position, std::string_view message) {
        if (m_policy == tokenize_policy::strict) {
            m_error = std::string(message);
            return false;
        }
        // The invalid token covers just the text from value_position to next_position; what the
        // caller scanned beyond that is tokenized again as ordinary pattern text.
        add_token_with_default_length(pattern_token_type::invalid_character, next_position, value_position);
        return true;
    }

    [[nodiscard]] static bool is_ascii(char32_t c) { return c < 0x80; }

    bool step() {
        switch (m_code_point) {
            case '*': add_token_with_default_position_and_length(pattern_token_type::asterisk); return true;
            case '+':
            case '?': add_token_with_default_position_and_length(pattern_token_type::other_modifier); return true;
            case '\\': {
                // The backslash is one byte, so this means that nothing follows it to be read.
                if (m_index == m_input.size() - 1)
                    return tokenizing_error(m_next_index, m_index, "trailing backslash in pattern");
                const std::size_t escaped_index = m_next_index;
                next_code_point();
                add_token_with_default_length(pattern_token_type::escaped_character, m_next_index, escaped_index);
                return true;
            }
            case '{': add_token_with_default_position_and_length(pattern_token_type::open); return true;
            case '}': add_token_with_default_position_and_length(pattern_token_type::close); return true;
            case ':': return name();
            case '(': return regexp();
            default: add_token_with_default_position_and_length(pattern_token_type::character); return true;
        }
    }

    // For ":id/x" start is 1, the scan stops at the slash with position 3, and the value is "id";
    // the slash is left for the next step.
    bool name() {
        std::size_t position = m_next_index;
        const std::size_t start = position;
        while (position < m_input.size()) {
            seek_and_next(position);
            if (!is_valid_name_code_point(m_code_point, position == start)) break;
            position = m_next_index;
        }
        // No code point was accepted, as for a lone colon or for ":1", since a digit cannot start
        // a name.
        if (position <= start) return tokenizing_error(start, m_index, "missing group name");
        add_token_with_default_length(pattern_token_type::name, position, start);
        return true;
    }

    // Counts parentheses to find the closing one. For "(a(?:b))" start is 1, depth goes 1, 2, 1,
    // 0, position ends at 8, and the value is the 8 - 1 - 1 = 6 bytes "a(?:b)".
    bool regexp() {
        int depth = 1;
        std::size_t position = m_next_index;
        const std::size_t start = position;
        while (position < m_input.size()) {
            seek_and_next(position);
            if (!is_ascii(m_code_point)) return tokenizing_error(start, m_index, "non-ASCII character in regexp group");
            if (position == start && m_code_point == '?')
                return tokenizing_error(start, m_index, "regexp group starts with '?'");
            // An escaped character is skipped together with its backslash, so \) does not close
            // the group.
            if (m_code_point == '\\') {
                if (position == m_input.size() - 1)
                    return tokenizing_error(start, m_index, "trailing backslash in regexp group");
                next_code_point();
                if (!is_ascii(m_code_point))
                    return tokenizing_error(start, m_index, "non-ASCII character in regexp group");
                position = m_next_index;
                continue;
            }
            if (m_code_point == ')') {
                --depth;
                if (depth == 0) {
                    position = m_next_index;
                    break;
                }
            } else if (m_code_point == '(') {
                ++depth;
                if (position == m_input.size() - 1)
                    return tokenizing_error(start, m_index, "unterminated regexp group");
                // Peeks at the code point after the parenthesis, then restores the position so
                // that the loop still reads it in its turn.
                const std::size_t temporary = m_next_index;
                next_code_point();
                // A nested group must not capture: the component's groups are its parts.
                if (m_code_point != '?') return tokenizing_error(start, m_index, "capturing group inside regexp group");
                m_next_index = temporary;
            }
            position = m_next_index;
        }
        if (depth != 0) return tokenizing_error(start, m_index, "unterminated regexp group");
        const std::size_t length = position - start - 1;
        if (length == 0) return tokenizing_error(start, m_index, "empty regexp group");
        add_token(pattern_token_type::regexp, position, start, length);
        return true;
    }
};

}  // namespace

// The zero-width non-joiner and joiner, U+200C and U+200D, are accepted after the first position
// only. U+FFFD has neither identifier property, so ill-formed UTF-8 ends a name.
bool is_valid_name_code_point(char32_t c, bool first) {
    if (c == '$' || c == '_') return true;
    if (first) return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START) != 0;
    if (c == 0x200C || c == 0x200D) return true;
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE) != 0;
}

std::expected<std::vector<pattern_token>, pattern_error> tokenize(std::string_view input, tokenize_policy policy) {
    return tokenizer(input, policy).run();
}

}  // namespace ormel::url
