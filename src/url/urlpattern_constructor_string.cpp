#include "urlpattern_constructor_string.h"

#include "urlpattern_canonicalize.h"
#include "urlpattern_component.h"
#include "urlpattern_tokenizer.h"

namespace ormel::url {
namespace {

// init lasts until a ":" shows that there is a protocol. authority covers text that may be user
// information or a hostname, until an "@", the start of a later component or the end decides it.
enum class parse_state {
    init,
    protocol,
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done,
};

// Where a state's text goes in the result; init, authority and done keep none.
[[nodiscard]] std::optional<std::string>* slot(url_pattern_init& init, parse_state state) {
    switch (state) {
        case parse_state::protocol: return &init.protocol;
        case parse_state::username: return &init.username;
        case parse_state::password: return &init.password;
        case parse_state::hostname: return &init.hostname;
        case parse_state::port: return &init.port;
        case parse_state::pathname: return &init.pathname;
        case parse_state::search: return &init.search;
        case parse_state::hash: return &init.hash;
        default: return nullptr;
    }
}

template <typename... States>
[[nodiscard]] bool is_one_of(parse_state state, States... states) {
    return ((state == states) || ...);
}

// Good for one run, since the result is moved out. The input is held as a view and the engine by
// reference, so both must outlive the parser.
class constructor_string_parser {
public:
    constructor_string_parser(std::string_view input, std::vector<pattern_token> tokens, const regex::engine& engine)
        : m_input(input), m_tokens(std::move(tokens)), m_engine(engine) {}

    std::expected<url_pattern_init, pattern_error> run() {
        using enum parse_state;
        while (m_token_index < m_tokens.size()) {
            // change_state and rewind place the index themselves and set this to 0, so that the
            // token they chose is not skipped.
            m_token_increment = 1;
            if (m_tokens[m_token_index].type == pattern_token_type::end) {
                if (m_state == init) {
                    // No protocol: the whole string is relative to a base URL.
                    rewind();
                    // Leaving init stores nothing and fills nothing in, so the parts before this
                    // one stay absent for the base URL to supply. The pathname case skips no token
                    // because its first character belongs to the path.
                    if (is_hash_prefix())
                        change_state(hash, 1);
                    else if (is_search_prefix())
                        change_state(search, 1);
                    else
                        change_state(pathname, 0);
                    m_token_index += m_token_increment;
                    continue;
                }
                if (m_state == authority) {
                    // An authority with no "@": it was the hostname all along.
                    rewind_and_set_state(hostname);
                    m_token_index += m_token_increment;
                    continue;
                }
                change_state(done, 0);
                break;
            }
            // Delimiters inside braces do not split the string, so the "/" in "{/a}" is passed
            // over. The closing brace goes on to step, where it matches no delimiter.
            if (is_group_open()) {
                ++m_group_depth;
                m_token_index += m_token_increment;
                continue;
            }
            if (m_group_depth > 0) {
                if (is_group_close()) {
                    --m_group_depth;
                } else {
                    m_token_index += m_token_increment;
                    continue;
                }
            }
            if (!step()) return std::unexpected(*m_error);
            m_token_index += m_token_increment;
        }
        if (m_result.hostname && !m_result.port) m_result.port = "";
        return std::move(m_result);
    }

private:
    std::string_view m_input;
    std::vector<pattern_token> m_tokens;
    const regex::engine& m_engine;
    url_pattern_init m_result;
    std::size_t m_component_start = 0;
    std::size_t m_token_index = 0;
    std::size_t m_token_increment = 1;
    std::size_t m_group_depth = 0;
    std::size_t m_hostname_ipv6_bracket_depth = 0;
    bool m_protocol_matches_special_scheme = false;
    parse_state m_state = parse_state::init;
    std::optional<pattern_error> m_error;

    bool step() {
        using enum parse_state;
        switch (m_state) {
            case init:
                if (is_protocol_suffix()) rewind_and_set_state(protocol);
                break;
            case protocol:
                if (is_protocol_suffix()) {
                    if (!compute_protocol_matches_special_scheme()) return false;
                    parse_state next = pathname;
                    std::size_t skip = 1;
                    if (next_is_authority_slashes()) {
                        next = authority;
                        skip = 3;
                    } else if (m_protocol_matches_special_scheme) {
                        next = authority;
                    }
                    change_state(next, skip);
                }
                break;
            case authority:
                // A ":" is passed over in this state, since it may precede a password or a port;
                // the second reading settles which.
                if (is_identity_terminator())
                    rewind_and_set_state(username);
                else if (is_pathname_start() || is_search_prefix() || is_hash_prefix())
                    rewind_and_set_state(hostname);
                break;
            case username:
                if (is_password_prefix())
                    change_state(password, 1);
                else if (is_identity_terminator())
                    change_state(hostname, 1);
                break;
            case password:
                if (is_identity_terminator()) change_state(hostname, 1);
                break;
            case hostname:
                // In "[::1]:80" the colons between the brackets are seen at depth 1 and stay in
                // the hostname, while the last one is seen at depth 0 and starts the port. A "]"
                // with no "[" before it leaves the depth at 0, so the unsigned counter cannot
                // wrap.
                if (is_ipv6_open())
                    ++m_hostname_ipv6_bracket_depth;
                else if (is_ipv6_close()) {
                    if (m_hostname_ipv6_bracket_depth > 0) --m_hostname_ipv6_bracket_depth;
                } else if (is_port_prefix() && m_hostname_ipv6_bracket_depth == 0)
                    change_state(port, 1);
                else if (is_pathname_start())
                    change_state(pathname, 0);
                else if (is_search_prefix())
                    change_state(search, 1);
                else if (is_hash_prefix())
                    change_state(hash, 1);
                break;
            case port:
                if (is_pathname_start())
                    change_state(pathname, 0);
                else if (is_search_prefix())
                    change_state(search, 1);
                else if (is_hash_prefix())
                    change_state(hash, 1);
                break;
            case pathname:
                if (is_search_prefix())
                    change_state(search, 1);
                else if (is_hash_prefix())
                    change_state(hash, 1);
                break;
            case search:
                if (is_hash_prefix()) change_state(hash, 1);
                break;
            case hash:
            case done: break;
        }
        return true;
    }

    void change_state(parse_state new_state, std::size_t skip) {
        using enum parse_state;
        // Has to run before the state and index change: the text goes to the slot of the state
        // being left and ends just before the current token.
        if (auto* target = slot(m_result, m_state)) *target = make_component_string();
        if (m_state != init && new_state != done) {
            // Components skipped on the way are empty rather than wildcards: "https://host?q"
            // has an empty port and the root pathname.
            if (is_one_of(m_state, protocol, authority, username, password) &&
                is_one_of(new_state, port, pathname, search, hash) && !m_result.hostname) {
                m_result.hostname = "";
            }
            if (is_one_of(m_state, protocol, authority, username, password, hostname, port) &&
                is_one_of(new_state, search, hash) && !m_result.pathname) {
                m_result.pathname = m_protocol_matches_special_scheme ? "/" : "";
            }
            if (is_one_of(m_state, protocol, authority, username, password, hostname, port, pathname) &&
                new_state == hash && !m_result.search) {
                m_result.search = "";
            }
        }
        m_state = new_state;
        m_token_index += skip;
        m_component_start = m_token_index;
        m_token_increment = 0;
    }

    void rewind() {
        m_token_index = m_component_start;
        m_token_increment = 0;
    }

    void rewind_and_set_state(parse_state state) {
        rewind();
        m_state = state;
    }

    // Looking one or two tokens ahead can pass the end of the list; the end token then stands in
    // and matches no delimiter.
    [[nodiscard]] const pattern_token& safe_token(std::size_t index) const {
        if (index < m_tokens.size()) return m_tokens[index];
        return m_tokens.back();  // the end token
    }

    // A ":" that names no group can be an invalid_character token under lenient tokenizing, so
    // that type counts as plain text too. The ":" that begins a name such as ":id" does not.
    [[nodiscard]] bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const pattern_token& token = safe_token(index);
        if (token.value != value) return false;
        return token.type == pattern_token_type::character || token.type == pattern_token_type::escaped_character ||
               token.type == pattern_token_type::invalid_character;
    }

    [[nodiscard]] bool is_protocol_suffix() const { return is_non_special_pattern_char(m_token_index, ":"); }
    [[nodiscard]] bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(m_token_index + 1, "/") &&
               is_non_special_pattern_char(m_token_index + 2, "/");
    }
    [[nodiscard]] bool is_identity_terminator() const { return is_non_special_pattern_char(m_token_index, "@"); }
    [[nodiscard]] bool is_password_prefix() const { return is_non_special_pattern_char(m_token_index, ":"); }
    [[nodiscard]] bool is_port_prefix() const { return is_non_special_pattern_char(m_token_index, ":"); }
    [[nodiscard]] bool is_pathname_start() const { return is_non_special_pattern_char(m_token_index, "/"); }
    [[nodiscard]] bool is_hash_prefix() const { return is_non_special_pattern_char(m_token_index, "#"); }
    [[nodiscard]] bool is_ipv6_open() const { return is_non_special_pattern_char(m_token_index, "["); }
    [[nodiscard]] bool is_ipv6_close() const { return is_non_special_pattern_char(m_token_index, "]"); }

    // "?" is also the optional modifier; after a group it is read as that.
    [[nodiscard]] bool is_search_prefix() const {
        if (is_non_special_pattern_char(m_token_index, "?")) return true;
        // The "?" in "/a?b" follows a plain character and starts the search, while in "/:id?" it
        // follows a name and stays a modifier.
        if (m_tokens[m_token_index].value != "?") return false;
        if (m_token_index == 0) return true;
        const pattern_token& previous = safe_token(m_token_index - 1);
        return !(previous.type == pattern_token_type::name || previous.type == pattern_token_type::regexp ||
                 previous.type == pattern_token_type::close || previous.type == pattern_token_type::asterisk);
    }

    [[nodiscard]] bool is_group_open() const { return m_tokens[m_token_index].type == pattern_token_type::open; }
    [[nodiscard]] bool is_group_close() const { return m_tokens[m_token_index].type == pattern_token_type::close; }

    [[nodiscard]] std::string make_component_string() const {
        const std::size_t start = safe_token(m_component_start).index;
        const std::size_t end = m_tokens[m_token_index].index;
        if (end <= start) return std::string();
        return std::string(m_input.substr(start, end - start));
    }

    // Needs the current token to be the ":" after the protocol, so that the cut text is the whole
    // protocol. Compiling it lets a pattern such as "http{s}?" count as special. The compiled
    // component is then dropped; only the flag is kept.
    bool compute_protocol_matches_special_scheme() {
        const std::string protocol = make_component_string();
        auto component = compile_component(protocol, canonicalize_protocol, default_options(), m_engine);
        if (!component) {
            m_error = component.error();
            return false;
        }
        m_protocol_matches_special_scheme = matches_special_scheme(*component);
        return true;
    }
};

}  // namespace

std::expected<url_pattern_init, pattern_error> parse_constructor_string(std::string_view input,
                                                                        const regex::engine& engine) {
    // The lenient policy keeps text that fits no token as invalid tokens instead of failing,
    // because the string is only being split here; the components are compiled later.
    auto tokens = tokenize(input, tokenize_policy::lenient);
    if (!tokens) return std::unexpected(tokens.error());
    return constructor_string_parser(input, std::move(*tokens), engine).run();
}

}  // namespace ormel::url
