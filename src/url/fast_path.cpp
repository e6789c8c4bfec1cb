// The fast path over addresses that are already normal. Nearly every address the program meets
// is one: it needs no trimming, decoding, encoding, mapping or path shortening, so the full
// state machine would only copy it byte by byte. The scan finds each component's bounds and
// checks its bytes against one table; anything the table does not allow hands the whole input
// to the full parser, which gives every such address its exact meaning.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_bytes.h"
#include "ipv4.h"
#include "parse_into.h"
#include "percent_encoding.h"
#include "url.h"

namespace ormel::url {
namespace {

// What a byte of a path means to the fast path.
enum class path_byte : unsigned char { plain, slash, end, refuse };

constexpr std::array<path_byte, 256> build_path_bytes() {
    std::array<path_byte, 256> table{};
    for (std::size_t b = 0; b < 256; ++b) {
        if (encode_membership[static_cast<std::size_t>(encode_set::path)][b]) table[b] = path_byte::refuse;
    }
    table['\\'] = path_byte::refuse;
    table['/'] = path_byte::slash;
    table['?'] = path_byte::end;
    table['#'] = path_byte::end;
    return table;
}

constexpr auto path_bytes = build_path_bytes();

// What the scan of a path needs of each byte: 1 for a byte that needs a look (one that ends the
// run of plain bytes and slashes, or one that may start a dot segment), 0x100 for a slash, 0 for
// the others. The sum over eight bytes tells whether any needs a look (its low byte) and how
// many slashes they hold (the rest), at once.
constexpr std::array<std::uint16_t, 256> build_path_stops() {
    std::array<std::uint16_t, 256> table{};
    for (std::size_t b = 0; b < 256; ++b) {
        table[b] = path_bytes[b] == path_byte::plain || path_bytes[b] == path_byte::slash ? 0 : 1;
    }
    table['/'] = 0x100;
    // These may start a dot segment.
    table['.'] = 1;
    table['%'] = 1;
    return table;
}

constexpr std::uint16_t path_stop = 0xFF;
constexpr unsigned path_slash_shift = 8;

constexpr auto path_stops = build_path_stops();

constexpr std::uint64_t slashes = 0x2F2F2F2F2F2F2F2FULL;
constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;

// The bytes of `word` that are "/", each marked by its high bit: a byte of the word XOR
// "////////" is zero exactly at a slash, and this carry-free test marks each zero byte.
constexpr std::uint64_t slash_marks(std::uint64_t word) {
    const std::uint64_t v = word ^ slashes;
    return ~(((v & low7) + low7) | v) & ~low7;
}

std::uint64_t load_word(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
}

// `bytes` written into the empty `out`. Path segments are mostly a few bytes long, where a call
// to memcpy costs more than the copy itself: a short one goes in at most two overlapping moves.
// Inlined at each use, as a call would cost as much again.
[[gnu::always_inline]] inline void assign_segment(std::string& out, std::string_view bytes) {
    constexpr std::size_t in_place = 15;  // what a string holds without a heap block
    if (bytes.size() > in_place) {
        out.assign(bytes);
        return;
    }
    // The size handed to the operation is not used: GCC 12's library may hand the capacity.
    out.resize_and_overwrite(bytes.size(), [bytes](char* to, std::size_t) {
        const char* const from = bytes.data();
        const std::size_t n = bytes.size();
        if (n >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
        return n;
    });
}

// The segments of `path` (what follows its first "/"), cut at every "/": the slashes of eight
// bytes at a time are found at once, and each one ends a segment.
void cut_segments(std::string_view path, std::vector<std::string>& segments) {
    const char* const data = path.data();
    std::size_t from = 0;
    std::size_t i = 0;
    for (; i + 8 <= path.size(); i += 8) {
        for (std::uint64_t marks = slash_marks(load_word(data + i)); marks != 0; marks &= marks - 1) {
            const std::size_t slash = i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
            assign_segment(segments.emplace_back(), std::string_view(data + from, slash - from));
            from = slash + 1;
        }
    }
    for (; i < path.size(); ++i) {
        if (data[i] != '/') continue;
        assign_segment(segments.emplace_back(), std::string_view(data + from, i - from));
        from = i + 1;
    }
    assign_segment(segments.emplace_back(), std::string_view(data + from, path.size() - from));
}

struct scheme_entry {
    std::string_view name;
    std::uint16_t port;
};

// The special schemes with a host and a default port, followed by "://"; "file" has its own
// host rules. Most inputs that are not for the fast path are told by their first byte.
std::optional<scheme_entry> scheme_of(std::string_view input) {
    const auto is = [input](std::string_view prefix) {
        return input.size() > prefix.size() && input.starts_with(prefix);
    };
    if (input.empty()) return std::nullopt;
    switch (input[0]) {
        case 'h':
            if (is("https://")) return scheme_entry{"https", 443};
            if (is("http://")) return scheme_entry{"http", 80};
            return std::nullopt;
        case 'w':
            if (is("wss://")) return scheme_entry{"wss", 443};
            if (is("ws://")) return scheme_entry{"ws", 80};
            return std::nullopt;
        case 'f':
            if (is("ftp://")) return scheme_entry{"ftp", 21};
            return std::nullopt;
        default: return std::nullopt;
    }
}

// The path segment that starts at `from`: up to the next "/", "?", "#" or the end, but no
// longer than the longest dot segment and one byte more.
std::string_view segment_at(std::string_view input, std::size_t from) {
    std::size_t to = from;
    while (to < input.size() && to - from < 7 && input[to] != '/' && input[to] != '?' && input[to] != '#') ++to;
    return input.substr(from, to - from);
}

bool is_dot_segment(std::string_view segment) {
    return segment == "." || segment == ".." ||
           (segment.size() >= 3 && segment.size() <= 6 && segment.find('%') != std::string_view::npos &&
            (ascii_iequals(segment, "%2e") || ascii_iequals(segment, ".%2e") || ascii_iequals(segment, "%2e.") ||
             ascii_iequals(segment, "%2e%2e")));
}

bool refused_by(std::string_view text, encode_set set) {
    for (char c : text) {
        if (in_encode_set(static_cast<unsigned char>(c), set)) return true;
    }
    return false;
}

}  // namespace

bool parse_normal_absolute(std::string_view input, url_record& record, std::string& href) {
    const auto scheme = scheme_of(input);
    if (!scheme) return false;
    const std::size_t size = input.size();

    // Host: plain domain bytes up to ":", "/", "?", "#" or the end.
    const std::size_t host_begin = scheme->name.size() + 3;
    std::size_t i = host_begin;
    bool upper = false;
    for (; i < size; ++i) {
        const char b = input[i];
        const char lowered = plain_domain_bytes[static_cast<unsigned char>(b)];
        if (lowered == 0) break;
        upper = upper || lowered != b;
    }
    const std::size_t host_end = i;
    if (host_end == host_begin) return false;
    const std::string_view host_text = input.substr(host_begin, host_end - host_begin);
    // A host that ends in a number is an IPv4 address; it is taken only when already written
    // in dotted decimal, the form it serializes to.
    host_kind kind = host_kind::domain;
    if (ends_in_a_number(host_text)) {
        const auto address = parse_ipv4(host_text);
        if (!address || serialize_ipv4(*address) != host_text) return false;
        kind = host_kind::ipv4;
    }

    // Port: decimal digits, at least one, in range.
    std::optional<std::uint16_t> port;
    if (i < size && input[i] == ':') {
        const std::size_t digits = ++i;
        std::uint32_t value = 0;
        for (; i < size && is_ascii_digit(input[i]); ++i) {
            value = value * 10 + static_cast<std::uint32_t>(input[i] - '0');
            if (value > 0xFFFF) return false;
        }
        // Leading zeros are not written back; the full parser drops them.
        if (i == digits || (input[digits] == '0' && i - digits > 1)) return false;
        if (value != scheme->port) port = static_cast<std::uint16_t>(value);
    }
    const std::size_t authority_end = i;
    if (i < size && input[i] != '/' && input[i] != '?' && input[i] != '#') return false;

    // Path: plain bytes and slashes, no dot segment. Its bytes are checked first, eight at a
    // time while none needs a look, counting the slashes on the way; then the segments are cut
    // at the slashes into room made once, as growing the list would move every segment again.
    const std::size_t path_begin = i;
    std::vector<std::string> segments;
    if (i < size && input[i] == '/') {
        const char* const data = input.data();
        const auto scan = [data](std::size_t k) -> unsigned { return path_stops[static_cast<unsigned char>(data[k])]; };
        // Each slash starts a segment, the first one included.
        std::size_t segment_count = 0;
        while (true) {
            while (i + 8 <= size) {
                const unsigned sum = scan(i) + scan(i + 1) + scan(i + 2) + scan(i + 3) + scan(i + 4) + scan(i + 5) +
                                     scan(i + 6) + scan(i + 7);
                if ((sum & path_stop) != 0) break;
                segment_count += sum >> path_slash_shift;
                i += 8;
            }
            for (unsigned look; i < size && ((look = scan(i)) & path_stop) == 0; ++i) {
                segment_count += look >> path_slash_shift;
            }
            if (i == size) break;
            const char b = data[i];
            if (b == '.' || b == '%') {
                // A dot segment starts with one of these, right after a slash.
                if (data[i - 1] == '/' && is_dot_segment(segment_at(input, i))) return false;
                ++i;
                continue;
            }
            if (path_bytes[static_cast<unsigned char>(b)] == path_byte::refuse) return false;
            break;
        }
        segments.reserve(segment_count);
        cut_segments(input.substr(path_begin + 1, i - path_begin - 1), segments);
    }
    const std::size_t path_end = i;

    // Query and fragment: nothing to encode.
    std::size_t query_end = i;
    if (i < size && input[i] == '?') {
        const auto hash = input.find('#', i + 1);
        query_end = hash == std::string_view::npos ? size : hash;
        if (refused_by(input.substr(i + 1, query_end - i - 1), encode_set::special_query)) return false;
    }
    if (query_end < size && refused_by(input.substr(query_end + 1), encode_set::fragment)) return false;

    // Every byte is accepted: one copy into the serialization, and the record's components.
    href.reserve(size + 1);
    href.append(input.substr(0, host_end));
    if (upper) {
        for (std::size_t k = host_begin; k < host_end; ++k)
            href[k] = plain_domain_bytes[static_cast<unsigned char>(href[k])];
    }
    // A default port is not written.
    if (port) href.append(input.substr(host_end, authority_end - host_end));
    if (path_begin == path_end) href.push_back('/');
    href.append(input.substr(path_begin));

    record.scheme.assign(scheme->name);
    record.host = host{kind, std::string(href.data() + host_begin, host_end - host_begin)};
    record.port = port;
    if (segments.empty()) {
        std::get<std::vector<std::string>>(record.path).emplace_back();
    } else {
        record.path = std::move(segments);
    }
    if (path_end < size && input[path_end] == '?')
        record.query.emplace(input.substr(path_end + 1, query_end - path_end - 1));
    if (query_end < size) record.fragment.emplace(input.substr(query_end + 1));
    return true;
}

}  // namespace ormel::url
