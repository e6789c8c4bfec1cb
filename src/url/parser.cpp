// The basic URL parser: one state machine over the input's UTF-8 bytes. Every decision it makes
// is on an ASCII code point, and every byte of a multi-byte sequence is either copied into a
// buffer (scheme, host) or percent-encoded on its own, which gives the same result as working
// on whole code points.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "code_points.h"
#include "parse_into.h"
#include "percent_encoding.h"
#include "url.h"
#include "utf8.h"

namespace ormel::url {
namespace {

constexpr int eof = -1;

// What a state asks of the loop after handling one code point.
enum class step { next, done, failure };

// Each scheme code point lowered; 0 for every byte that cannot be in a scheme.
constexpr std::array<char, 256> build_scheme_bytes() {
    std::array<char, 256> table{};
    for (unsigned b = 0; b < 0x80; ++b) {
        const auto c = static_cast<char>(b);
        if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') table[b] = to_ascii_lower(c);
    }
    return table;
}

constexpr auto scheme_bytes = build_scheme_bytes();

constexpr bool is_scheme_code_point(char c) { return scheme_bytes[static_cast<unsigned char>(c)] != 0; }

// What a byte means inside a run of a path, query or fragment: copied as it is (0), encoded
// (bit 0), or the end of the run (bit 1). A byte can be both: it is encoded where it starts a
// run and ends any run it does not start.
constexpr unsigned char run_encode = 1;
constexpr unsigned char run_stop = 2;
using run_table = std::array<unsigned char, 256>;

constexpr run_table make_run_table(encode_set set, std::string_view stops) {
    run_table table{};
    for (std::size_t b = 0; b < 256; ++b) {
        if (encode_membership[static_cast<std::size_t>(set)][b]) table[b] |= run_encode;
    }
    for (char c : stops) table[static_cast<unsigned char>(c)] |= run_stop;
    return table;
}

// Indexed by [special][overridden]: a special URL's path also ends at a backslash, and with a
// state override "?" and "#" belong to the path.
constexpr std::array<std::array<run_table, 2>, 2> path_runs{{
    {make_run_table(encode_set::path, "/?#"), make_run_table(encode_set::path, "/")},
    {make_run_table(encode_set::path, "/\\?#"), make_run_table(encode_set::path, "/\\")},
}};
// Indexed by [special][overridden].
constexpr std::array<std::array<run_table, 2>, 2> query_runs{{
    {make_run_table(encode_set::query, "#"), make_run_table(encode_set::query, "")},
    {make_run_table(encode_set::special_query, "#"), make_run_table(encode_set::special_query, "")},
}};
constexpr run_table opaque_path_run = make_run_table(encode_set::c0_control, "?# ");
constexpr run_table fragment_run = make_run_table(encode_set::fragment, "");

// What a byte means in an authority: it ends the authority (bit 0; a backslash only for
// special URLs), it is "@" (bit 1), ":" (bit 2), or a bracket (bit 3). Indexed by [special].
constexpr unsigned char authority_end = 1;
constexpr unsigned char authority_at = 2;
constexpr unsigned char authority_colon = 4;
constexpr unsigned char authority_bracket = 8;

constexpr std::array<unsigned char, 256> make_authority_table(bool special) {
    std::array<unsigned char, 256> table{};
    table['/'] = authority_end;
    table['?'] = authority_end;
    table['#'] = authority_end;
    if (special) table['\\'] = authority_end;
    table['@'] = authority_at;
    table[':'] = authority_colon;
    table['['] = authority_bracket;
    table[']'] = authority_bracket;
    return table;
}

constexpr std::array<std::array<unsigned char, 256>, 2> authority_bytes{make_authority_table(false),
                                                                        make_authority_table(true)};

bool is_single_dot_segment(std::string_view s) { return s == "." || ascii_iequals(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || ascii_iequals(s, ".%2e") || ascii_iequals(s, "%2e.") || ascii_iequals(s, "%2e%2e");
}

struct input_changes {
    bool non_ascii = false;
    bool tab_or_newline = false;
};

// Whether `input` holds a non-ASCII byte, and whether it holds a tab, LF or CR, eight bytes at
// a time. (w - 0x0E0E...) & ~w has a high bit set in some byte exactly when some byte of w is
// below 0x0E (exact for this yes-or-no question, as a borrow starts only at such a byte). The
// last word overlaps the one before it rather than leaving a tail to test byte by byte.
input_changes scan_for_changes(std::string_view input) {
    const std::size_t size = input.size();
    if (size < 8) {
        input_changes changes;
        for (char c : input) {
            changes.non_ascii = changes.non_ascii || static_cast<unsigned char>(c) >= 0x80;
            changes.tab_or_newline = changes.tab_or_newline || is_ascii_tab_or_newline(c);
        }
        return changes;
    }
    // Tabs and newlines are below 0x0E; a word with no byte that low has none of them, and
    // the exact test runs only on input that has such a byte.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    const auto check = [&](const char* bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        high |= word;
        low |= (word - 0x0E0E0E0E0E0E0E0EULL) & ~word;
    };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) check(input.data() + i);
    if (i < size) check(input.data() + size - 8);
    const bool tab_or_newline =
        (low & 0x8080808080808080ULL) != 0 && std::any_of(input.begin(), input.end(), is_ascii_tab_or_newline);
    return {(high & 0x8080808080808080ULL) != 0, tab_or_newline};
}

// The input as the state machine reads it: ill-formed UTF-8 replaced, leading and trailing C0
// controls and spaces trimmed (only for a fresh record), tabs and newlines removed everywhere.
// Owns a copy only when one of those changes something.
class prepared_input {
public:
    prepared_input(std::string_view input, bool trim) {
        if (trim) {
            while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
            while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
        }
        // One pass, eight bytes at a time, finds whether any byte is non-ASCII or a tab or
        // newline; the full UTF-8 check runs only on non-ASCII input.
        const auto [non_ascii, has_tab_or_newline] = scan_for_changes(input);
        const bool valid = !non_ascii || is_valid_utf8(input);
        if (valid && !has_tab_or_newline) {
            m_view = input;
            return;
        }
        const std::string decoded = valid ? std::string{} : utf8_decode_lossy(input);
        const std::string_view source = valid ? input : std::string_view{decoded};
        m_storage.reserve(source.size());
        for (char c : source) {
            if (!is_ascii_tab_or_newline(c)) m_storage.push_back(c);
        }
        m_view = m_storage;
    }
    prepared_input(const prepared_input&) = delete;
    prepared_input& operator=(const prepared_input&) = delete;

    [[nodiscard]] std::string_view view() const { return m_view; }

private:
    std::string m_storage;
    std::string_view m_view;
};

class parser {
public:
    parser(std::string_view input, const url_record* base, url_record& url, std::optional<parser_state> state_override)
        : m_input(input),
          m_base(base),
          m_url(url),
          m_override(state_override),
          m_state(state_override.value_or(parser_state::scheme_start)),
          m_special(url.is_special()),
          m_file(url.scheme == std::string_view{"file"}) {}

    std::expected<void, parse_error> run() {
        while (true) {
            const step result = dispatch(at(m_pointer));
            if (result == step::failure) return std::unexpected(parse_error{std::move(m_error)});
            if (result == step::done) return {};
            if (m_pointer >= static_cast<std::ptrdiff_t>(m_input.size())) return {};
            ++m_pointer;
        }
    }

private:
    [[nodiscard]] int at(std::ptrdiff_t i) const {
        if (i < 0 || i >= static_cast<std::ptrdiff_t>(m_input.size())) return eof;
        return static_cast<unsigned char>(m_input[static_cast<std::size_t>(i)]);
    }
    [[nodiscard]] int next() const { return at(m_pointer + 1); }
    [[nodiscard]] std::string_view rest() const {
        const auto from = static_cast<std::size_t>(m_pointer);
        return from < m_input.size() ? m_input.substr(from) : std::string_view{};
    }
    [[nodiscard]] bool special() const { return m_special; }

    // The scheme decides much of what every later byte means; whether it is special, and
    // whether it is "file", are kept beside it rather than looked up per byte.
    void set_scheme(std::string_view scheme) {
        m_url.scheme.assign(scheme);
        m_special = is_special_scheme(m_url.scheme);
        m_file = m_url.scheme == std::string_view{"file"};
    }
    [[nodiscard]] bool file() const { return m_file; }

    // Appends the byte at the pointer and the bytes after it up to (not including) the first
    // one that stops the run, each encoded as `table` says; leaves the pointer on the last byte
    // appended. Paths, queries and fragments are long runs of ordinary bytes; this keeps them
    // out of the per-state dispatch, and copies each stretch that needs no encoding at once.
    void append_run(std::string& output, const run_table& table) {
        const std::size_t size = m_input.size();
        const char* const data = m_input.data();
        auto i = static_cast<std::size_t>(m_pointer);
        std::size_t clean_start = i;
        while (true) {
            const auto b = static_cast<unsigned char>(data[i]);
            if ((table[b] & run_encode) != 0) {
                output.append(data + clean_start, i - clean_start);
                const char escape[3] = {'%', upper_hex[b >> 4], upper_hex[b & 0xF]};
                output.append(escape, 3);
                clean_start = i + 1;
            }
            ++i;
            while (i < size && table[static_cast<unsigned char>(data[i])] == 0) ++i;
            if (i == size || (table[static_cast<unsigned char>(data[i])] & run_stop) != 0) break;
        }
        output.append(data + clean_start, i - clean_start);
        m_pointer = static_cast<std::ptrdiff_t>(i) - 1;
    }

    [[nodiscard]] bool is_slash(int c) const { return c == '/' || (c == '\\' && m_special); }
    [[nodiscard]] bool ends_authority(int c) const { return c == eof || c == '?' || c == '#' || is_slash(c); }

    step fail(std::string reason) {
        m_error = std::move(reason);
        return step::failure;
    }

    // A record reached through a state override may hold an opaque path; the list states then
    // start from an empty list rather than misreading it.
    std::vector<std::string>& segments() {
        if (m_url.has_opaque_path()) m_url.path = std::vector<std::string>{};
        return std::get<std::vector<std::string>>(m_url.path);
    }

    void shorten_path() {
        auto& path = segments();
        if (file() && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
        if (!path.empty()) path.pop_back();
    }

    void start_query(parser_state then = parser_state::query) {
        m_url.query = std::string{};
        m_state = then;
    }
    void start_fragment() {
        m_url.fragment = std::string{};
        m_state = parser_state::fragment;
    }
    void copy_authority_from_base() {
        m_url.username = m_base->username;
        m_url.password = m_base->password;
        m_url.host = m_base->host;
        m_url.port = m_base->port;
    }

    step scheme_start(int c) {
        if (c != eof && is_ascii_alpha(static_cast<char>(c)) && !m_override) {
            // The scheme state reads the whole scheme, this letter included, in one run.
            m_state = parser_state::scheme;
            --m_pointer;
        } else if (c != eof && is_ascii_alpha(static_cast<char>(c))) {
            m_buffer.push_back(to_ascii_lower(static_cast<char>(c)));
            m_state = parser_state::scheme;
        } else if (!m_override) {
            m_state = parser_state::no_scheme;
            --m_pointer;
        } else {
            return fail("scheme-invalid");
        }
        return step::next;
    }

    step scheme(int c) {
        if (c != eof && is_scheme_code_point(static_cast<char>(c))) {
            // The whole run of scheme code points at once. Without an override it is copied
            // only when a ":" follows and makes it a scheme (most relative references start
            // with such a run), straight into the record and lowered on the way, as nothing is
            // compared with an old scheme. GCC 12's library may hand resize_and_overwrite's
            // operation the grown capacity instead of the size asked for (fixed in GCC 13), so
            // the length is taken from the run.
            const auto from = static_cast<std::size_t>(m_pointer);
            auto to = from + 1;
            while (to < m_input.size() && is_scheme_code_point(m_input[to])) ++to;
            if (!m_override) {
                if (to == m_input.size() || m_input[to] != ':') return restart_without_scheme();
                const std::size_t length = to - from;
                m_url.scheme.resize_and_overwrite(length, [&](char* out, std::size_t) {
                    for (std::size_t i = 0; i < length; ++i)
                        out[i] = scheme_bytes[static_cast<unsigned char>(m_input[from + i])];
                    return length;
                });
                m_special = is_special_scheme(m_url.scheme);
                m_file = m_url.scheme == std::string_view{"file"};
                m_pointer = static_cast<std::ptrdiff_t>(to);
                return after_scheme();
            }
            const std::size_t start = m_buffer.size();
            m_buffer.append(m_input.substr(from, to - from));
            for (std::size_t i = start; i < m_buffer.size(); ++i) m_buffer[i] = to_ascii_lower(m_buffer[i]);
            m_pointer = static_cast<std::ptrdiff_t>(to - 1);
            return step::next;
        }
        if (c == ':') {
            if (m_override) {
                // A scheme change may not move a record between special and non-special, nor
                // give credentials or a port to a file URL, nor take a file URL off its empty host.
                if (special() != is_special_scheme(m_buffer)) return step::done;
                if ((m_url.includes_credentials() || m_url.port) && m_buffer == "file") return step::done;
                if (file() && m_url.host && m_url.host->kind == host_kind::empty) return step::done;
            }
            set_scheme(m_buffer);
            m_buffer.clear();
            if (m_override) {
                if (m_url.port && m_url.port == default_port(m_url.scheme)) m_url.port.reset();
                return step::done;
            }
            return after_scheme();
        }
        if (!m_override) return restart_without_scheme();
        return fail("scheme-invalid");
    }

    // The pointer is on the ":" that ends a new scheme: where the URL goes from there.
    step after_scheme() {
        if (file()) {
            m_state = parser_state::file;
        } else if (special() && m_base && m_base->scheme == m_url.scheme) {
            m_state = parser_state::special_relative_or_authority;
        } else if (special()) {
            m_state = parser_state::special_authority_slashes;
        } else if (next() == '/') {
            m_state = parser_state::path_or_authority;
            ++m_pointer;
        } else {
            m_url.path = std::string{};
            m_state = parser_state::opaque_path;
        }
        return step::next;
    }

    // Not a scheme after all: read the whole input again as a relative reference.
    step restart_without_scheme() {
        m_buffer.clear();
        m_state = parser_state::no_scheme;
        m_pointer = -1;
        return step::next;
    }

    step no_scheme(int c) {
        if (!m_base || (m_base->has_opaque_path() && c != '#')) return fail("missing-scheme-non-relative-URL");
        if (m_base->has_opaque_path()) {
            set_scheme(m_base->scheme);
            m_url.path = m_base->path;
            m_url.query = m_base->query;
            start_fragment();
        } else {
            m_state = m_base->scheme == std::string_view{"file"} ? parser_state::file : parser_state::relative;
            --m_pointer;
        }
        return step::next;
    }

    step special_relative_or_authority(int c) {
        if (c == '/' && next() == '/') {
            m_state = parser_state::special_authority_ignore_slashes;
            ++m_pointer;
        } else {
            m_state = parser_state::relative;
            --m_pointer;
        }
        return step::next;
    }

    step path_or_authority(int c) {
        if (c == '/') {
            m_state = parser_state::authority;
        } else {
            m_state = parser_state::path;
            --m_pointer;
        }
        return step::next;
    }

    step relative(int c) {
        if (!m_base) return fail("missing-scheme-non-relative-URL");
        set_scheme(m_base->scheme);
        if (is_slash(c)) {
            m_state = parser_state::relative_slash;
            return step::next;
        }
        copy_authority_from_base();
        m_url.path = m_base->path;
        m_url.query = m_base->query;
        if (c == '?') {
            start_query();
        } else if (c == '#') {
            start_fragment();
        } else if (c != eof) {
            m_url.query.reset();
            shorten_path();
            m_state = parser_state::path;
            --m_pointer;
        }
        return step::next;
    }

    step relative_slash(int c) {
        if (!m_base) return fail("missing-scheme-non-relative-URL");
        if (special() && (c == '/' || c == '\\')) {
            m_state = parser_state::special_authority_ignore_slashes;
        } else if (c == '/') {
            m_state = parser_state::authority;
        } else {
            copy_authority_from_base();
            m_state = parser_state::path;
            --m_pointer;
        }
        return step::next;
    }

    step special_authority_slashes(int c) {
        m_state = parser_state::special_authority_ignore_slashes;
        if (c == '/' && next() == '/') {
            ++m_pointer;
        } else {
            --m_pointer;
        }
        return step::next;
    }

    step special_authority_ignore_slashes(int c) {
        if (c != '/' && c != '\\') {
            m_state = parser_state::authority;
            --m_pointer;
        }
        return step::next;
    }

    step authority(int) {
        // The authority runs to the first code point that ends it; only its last "@" ends the
        // credentials, and every earlier one belongs to them (as "%40", which encoding the
        // credentials with the userinfo set gives). Scanning ahead to that end reads the same
        // as taking one code point at a time. The same scan finds the first ":" after the last
        // "@": without brackets, it ends the host, which is then taken without reading it again.
        const auto from = static_cast<std::size_t>(m_pointer);
        const auto& table = authority_bytes[m_special ? 1 : 0];
        auto end = from;
        auto last_at = std::string_view::npos;
        auto colon = std::string_view::npos;
        bool bracket = false;
        for (; end < m_input.size(); ++end) {
            const unsigned char kind = table[static_cast<unsigned char>(m_input[end])];
            if (kind == 0) continue;
            if (kind == authority_end) break;
            if (kind == authority_at) {
                last_at = end;
                colon = std::string_view::npos;
                bracket = false;
            } else if (kind == authority_colon) {
                if (colon == std::string_view::npos) colon = end;
            } else {
                bracket = true;
            }
        }
        const std::size_t host_from = last_at == std::string_view::npos ? from : last_at + 1;
        const auto take_host = [&] {
            m_state = parser_state::host;
            if (bracket) {
                m_pointer = static_cast<std::ptrdiff_t>(host_from) - 1;
                return step::next;
            }
            return finish_host(host_from, colon == std::string_view::npos ? end : colon);
        };
        if (last_at == std::string_view::npos) return take_host();
        for (std::size_t i = from; i < last_at; ++i) {
            const char b = m_input[i];
            if (b == ':' && !m_password_token_seen) {
                m_password_token_seen = true;
                continue;
            }
            append_percent_encoded(m_password_token_seen ? m_url.password : m_url.username, b, encode_set::userinfo);
        }
        if (last_at + 1 == end) return fail("host-missing");
        return take_host();
    }

    step host_or_hostname(int) {
        if (m_override && file()) {
            --m_pointer;
            m_state = parser_state::file_host;
            return step::next;
        }
        // The host runs to a ":" outside brackets or to the end of the authority; it is read
        // in place rather than gathered code point by code point.
        const auto from = static_cast<std::size_t>(m_pointer);
        const auto& table = authority_bytes[m_special ? 1 : 0];
        auto to = from;
        for (; to < m_input.size(); ++to) {
            const unsigned char kind = table[static_cast<unsigned char>(m_input[to])];
            if ((kind & (authority_end | authority_colon | authority_bracket)) == 0) continue;
            if (kind == authority_end || (kind == authority_colon && !m_inside_brackets)) break;
            if (kind == authority_bracket) m_inside_brackets = m_input[to] == '[';
        }
        return finish_host(from, to);
    }

    // The host is the bytes from `from` to `to` (after what the buffer holds), and `to` is on
    // the ":" before a port or on the end of the authority.
    step finish_host(std::size_t from, std::size_t to) {
        m_pointer = static_cast<std::ptrdiff_t>(to);
        const int c = at(m_pointer);
        const std::string_view run = m_input.substr(from, to - from);
        if (!m_buffer.empty()) m_buffer.append(run);
        const std::string_view text = m_buffer.empty() ? run : std::string_view{m_buffer};
        if (c == ':' && !m_inside_brackets) {
            if (text.empty()) return fail("host-missing");
            if (m_override == parser_state::hostname) return fail("hostname-with-port");
            auto parsed = parse_host(text, !special());
            if (!parsed) return fail(std::move(parsed.error().reason));
            m_url.host = std::move(*parsed);
            m_buffer.clear();
            m_state = parser_state::port;
            return step::next;
        }
        --m_pointer;
        if (special() && text.empty()) return fail("host-missing");
        if (m_override && text.empty() && (m_url.includes_credentials() || m_url.port)) {
            return fail("host-missing");
        }
        auto parsed = parse_host(text, !special());
        if (!parsed) return fail(std::move(parsed.error().reason));
        m_url.host = std::move(*parsed);
        m_buffer.clear();
        m_state = parser_state::path_start;
        return m_override ? step::done : step::next;
    }

    step port(int c) {
        // The digits are read in place up to the first code point that is not one.
        const auto from = static_cast<std::size_t>(m_pointer);
        auto to = from;
        while (to < m_input.size() && is_ascii_digit(m_input[to])) ++to;
        m_pointer = static_cast<std::ptrdiff_t>(to);
        c = at(m_pointer);
        if (ends_authority(c) || m_override) {
            if (to > from) {
                std::uint32_t value = 0;
                for (std::size_t i = from; i < to; ++i) {
                    value = value * 10 + static_cast<std::uint32_t>(m_input[i] - '0');
                    if (value > 0xFFFF) return fail("port-out-of-range");
                }
                const auto number = static_cast<std::uint16_t>(value);
                if (default_port(m_url.scheme) == number) {
                    m_url.port.reset();
                } else {
                    m_url.port = number;
                }
            }
            if (m_override) return step::done;
            m_state = parser_state::path_start;
            --m_pointer;
            return step::next;
        }
        return fail("port-invalid");
    }

    step file(int c) {
        set_scheme("file");
        m_url.host = host{};
        if (c == '/' || c == '\\') {
            m_state = parser_state::file_slash;
            return step::next;
        }
        if (!m_base || m_base->scheme != std::string_view{"file"}) {
            m_state = parser_state::path;
            --m_pointer;
            return step::next;
        }
        m_url.host = m_base->host;
        m_url.path = m_base->path;
        m_url.query = m_base->query;
        if (c == '?') {
            start_query();
        } else if (c == '#') {
            start_fragment();
        } else if (c != eof) {
            m_url.query.reset();
            if (!starts_with_windows_drive_letter(rest())) {
                shorten_path();
            } else {
                segments().clear();
            }
            m_state = parser_state::path;
            --m_pointer;
        }
        return step::next;
    }

    step file_slash(int c) {
        if (c == '/' || c == '\\') {
            m_state = parser_state::file_host;
            return step::next;
        }
        if (m_base && m_base->scheme == std::string_view{"file"}) {
            m_url.host = m_base->host;
            // A path relative to a file base on a drive stays on that drive.
            const auto* base_path = std::get_if<std::vector<std::string>>(&m_base->path);
            if (!starts_with_windows_drive_letter(rest()) && base_path && !base_path->empty() &&
                is_normalized_windows_drive_letter(base_path->front())) {
                segments().push_back(base_path->front());
            }
        }
        m_state = parser_state::path;
        --m_pointer;
        return step::next;
    }

    step file_host(int c) {
        if (!(c == eof || c == '/' || c == '\\' || c == '?' || c == '#')) {
            m_buffer.push_back(static_cast<char>(c));
            return step::next;
        }
        --m_pointer;
        if (!m_override && is_windows_drive_letter(m_buffer)) {
            // "file://C:/" names a drive, not a host: the buffer becomes the first segment.
            m_state = parser_state::path;
        } else if (m_buffer.empty()) {
            m_url.host = host{};
            if (m_override) return step::done;
            m_state = parser_state::path_start;
        } else {
            auto parsed = parse_host(m_buffer, !special());
            if (!parsed) return fail(std::move(parsed.error().reason));
            if (parsed->kind == host_kind::domain && parsed->serialized == "localhost") *parsed = host{};
            m_url.host = std::move(*parsed);
            if (m_override) return step::done;
            m_buffer.clear();
            m_state = parser_state::path_start;
        }
        return step::next;
    }

    step path_start(int c) {
        if (special()) {
            m_state = parser_state::path;
            if (c != '/' && c != '\\') --m_pointer;
        } else if (!m_override && c == '?') {
            start_query();
        } else if (!m_override && c == '#') {
            start_fragment();
        } else if (c != eof) {
            m_state = parser_state::path;
            if (c != '/') --m_pointer;
        } else if (m_override && !m_url.host) {
            segments().emplace_back();
        }
        return step::next;
    }

    step path(int c) {
        // One call reads every segment up to the end of the path, rather than returning to the
        // dispatch at each slash.
        const run_table& run = path_runs[m_special ? 1 : 0][m_override ? 1 : 0];
        while (true) {
            if (c != eof && (run[static_cast<unsigned char>(c)] & run_stop) == 0) {
                append_run(m_buffer, run);
                c = at(++m_pointer);
            }
            const bool slash = is_slash(c);
            auto& path = segments();
            if (is_double_dot_segment(m_buffer)) {
                shorten_path();
                if (!slash) segments().emplace_back();
            } else if (is_single_dot_segment(m_buffer)) {
                if (!slash) path.emplace_back();
            } else {
                if (file() && path.empty() && is_windows_drive_letter(m_buffer)) m_buffer[1] = ':';
                // Room for a few segments at once: growing one by one would allocate for each.
                if (path.capacity() == 0) path.reserve(4);
                path.push_back(std::move(m_buffer));
            }
            m_buffer.clear();
            if (!slash) break;
            c = at(++m_pointer);
        }
        if (c == '?' && !m_override) start_query();
        if (c == '#' && !m_override) start_fragment();
        return step::next;
    }

    step opaque_path(int c) {
        auto* path = std::get_if<std::string>(&m_url.path);
        if (path == nullptr) {
            m_url.path = std::string{};
            path = std::get_if<std::string>(&m_url.path);
        }
        if (c == '?') {
            start_query();
        } else if (c == '#') {
            start_fragment();
        } else if (c == ' ') {
            // A space right before the query or fragment is encoded so that it is not lost
            // as trailing space when the URL is read again.
            const int following = next();
            path->append(following == '?' || following == '#' ? "%20" : " ");
        } else if (c != eof) {
            append_run(*path, opaque_path_run);
        }
        return step::next;
    }

    step query(int c) {
        if (!m_url.query) m_url.query = std::string{};
        if (!m_override && c == '#') {
            start_fragment();
        } else if (c != eof) {
            append_run(*m_url.query, query_runs[m_special ? 1 : 0][m_override ? 1 : 0]);
        }
        return step::next;
    }

    step fragment(int c) {
        if (!m_url.fragment) m_url.fragment = std::string{};
        if (c != eof) append_run(*m_url.fragment, fragment_run);
        return step::next;
    }

    // One switch over the states rather than a table of member pointers, so that the compiler
    // can inline each state into the loop: a state runs once per run of bytes, and an indirect
    // call with its prologue cost as much as the state's work on short runs.
    step dispatch(int c) {
        switch (m_state) {
            case parser_state::scheme_start: return scheme_start(c);
            case parser_state::scheme: return scheme(c);
            case parser_state::no_scheme: return no_scheme(c);
            case parser_state::special_relative_or_authority: return special_relative_or_authority(c);
            case parser_state::path_or_authority: return path_or_authority(c);
            case parser_state::relative: return relative(c);
            case parser_state::relative_slash: return relative_slash(c);
            case parser_state::special_authority_slashes: return special_authority_slashes(c);
            case parser_state::special_authority_ignore_slashes: return special_authority_ignore_slashes(c);
            case parser_state::authority: return authority(c);
            case parser_state::host:
            case parser_state::hostname: return host_or_hostname(c);
            case parser_state::port: return port(c);
            case parser_state::file: return file(c);
            case parser_state::file_slash: return file_slash(c);
            case parser_state::file_host: return file_host(c);
            case parser_state::path_start: return path_start(c);
            case parser_state::path: return path(c);
            case parser_state::opaque_path: return opaque_path(c);
            case parser_state::query: return query(c);
            case parser_state::fragment: return fragment(c);
        }
        return fail("unknown-state");
    }

    std::string_view m_input;
    const url_record* m_base;
    url_record& m_url;
    std::optional<parser_state> m_override;
    parser_state m_state;
    bool m_special;
    bool m_file;
    std::ptrdiff_t m_pointer = 0;
    std::string m_buffer;
    bool m_inside_brackets = false;
    bool m_password_token_seen = false;
    std::string m_error;
};

}  // namespace

std::expected<void, parse_error> basic_parse_into(std::string_view input, const url_record* base, url_record& record) {
    const prepared_input prepared{input, true};
    parser p{prepared.view(), base, record, std::nullopt};
    return p.run();
}

std::expected<url_record, parse_error> basic_parse(std::string_view input, const url_record* base) {
    std::expected<url_record, parse_error> record{std::in_place};
    if (auto result = basic_parse_into(input, base, *record); !result) {
        record = std::unexpected(std::move(result.error()));
    }
    return record;
}

std::expected<void, parse_error> basic_parse_with_override(std::string_view input, url_record& record,
                                                           parser_state state_override) {
    const prepared_input prepared{input, false};
    parser p{prepared.view(), nullptr, record, state_override};
    return p.run();
}

}  // namespace ormel::url
