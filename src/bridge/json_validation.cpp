#include "bridge/json_validation.h"

#include <malloc.h>

#include <atomic>

#include <simdjson.h>

#include <nlohmann/json.hpp>

namespace ormel::bridge {
namespace {

static_assert(json_padding >= simdjson::SIMDJSON_PADDING);

// A parser keeps its buffers between texts; one per thread serves every call up to this size,
// and a larger text gets a parser of its own that goes with it.
constexpr std::size_t kept_parser_capacity = 256 << 10;

// Counts the nesting of a text the fast reader cannot take (an integer beyond 64 bits, which a
// page's script writes for any number from 2^64 to 10^21), and stops past the limit.
class depth_counter final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit depth_counter(std::size_t max_depth) : m_max_depth(max_depth) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        m_error = e.what();
        return false;
    }

    [[nodiscard]] bool too_deep() const { return m_too_deep; }
    [[nodiscard]] const std::string& error() const { return m_error; }

private:
    bool enter() {
        if (++m_depth > m_max_depth) m_too_deep = true;
        return !m_too_deep;
    }
    bool leave() {
        --m_depth;
        return true;
    }

    std::size_t m_max_depth;
    std::size_t m_depth = 0;
    bool m_too_deep = false;
    std::string m_error;
};

std::expected<void, json_fault> check_with_counter(std::string_view text, std::size_t max_depth) {
    depth_counter counter(max_depth);
    if (nlohmann::json::sax_parse(text, &counter, nlohmann::json::input_format_t::json, true)) return {};
    if (counter.too_deep()) return std::unexpected(json_fault{json_fault_kind::too_deep, too_deep_text(max_depth)});
    return std::unexpected(json_fault{json_fault_kind::syntax, counter.error()});
}

// The reader counts the document itself as a level of its own.
constexpr std::size_t reader_depth(std::size_t max_depth) { return max_depth + 1; }

// The parser a thread keeps, set up for `max_depth` (a change of limit sets it up anew).
simdjson::dom::parser* kept_parser(std::size_t max_depth) {
    thread_local simdjson::dom::parser parser;
    thread_local std::size_t depth = 0;
    if (depth != max_depth) {
        if (parser.allocate(kept_parser_capacity, reader_depth(max_depth)) != simdjson::SUCCESS) return nullptr;
        depth = max_depth;
    }
    return &parser;
}

std::expected<void, json_fault> check_with(simdjson::dom::parser& parser, std::string_view text,
                                           std::size_t max_depth) {
    const simdjson::padded_string_view view(text.data(), text.size(), text.size() + json_padding);
    const auto parsed = parser.parse(view);
    switch (parsed.error()) {
        case simdjson::SUCCESS: return {};
        case simdjson::DEPTH_ERROR:
            return std::unexpected(json_fault{json_fault_kind::too_deep, too_deep_text(max_depth)});
        case simdjson::NUMBER_ERROR:
            // Valid JSON may hold numbers the fast reader does not represent; the slower reader
            // decides those, with the same limit.
            return check_with_counter(text, max_depth);
        default: return std::unexpected(json_fault{json_fault_kind::syntax, simdjson::error_message(parsed.error())});
    }
}

}  // namespace

void pad_for_json(std::string& text) {
    if (text.capacity() - text.size() < json_padding) text.reserve(text.size() + json_padding);
}

std::string padded_copy(std::string_view text) {
    std::string copy;
    copy.reserve(text.size() + json_padding);
    copy.assign(text);
    return copy;
}

std::string too_deep_text(std::size_t max_depth) {
    return "the call's JSON nests more than " + std::to_string(max_depth) + " levels deep";
}

std::expected<void, json_fault> check_json(std::string_view text, std::size_t max_depth) {
    if (text.size() <= kept_parser_capacity) {
        if (simdjson::dom::parser* kept = kept_parser(max_depth)) return check_with(*kept, text, max_depth);
    }
    simdjson::dom::parser own(text.size());
    if (own.allocate(text.size(), reader_depth(max_depth)) != simdjson::SUCCESS) {
        return std::unexpected(json_fault{json_fault_kind::syntax, "the JSON text is too large to be read"});
    }
    return check_with(own, text, max_depth);
}

void return_freed_memory() {
    static std::atomic<bool> running{false};
    if (running.exchange(true)) return;
    malloc_trim(0);
    running = false;
}

}  // namespace ormel::bridge
