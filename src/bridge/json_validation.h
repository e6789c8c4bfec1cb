#pragma once
// Checking that a page's text is JSON without building it: the text stays as it came and travels
// on as the call's own, and nothing here recurses as deep as the text nests.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace ormel::bridge {

/// How deep the JSON of a page call may nest. A call of the application nests a handful of levels;
/// 1,024 is a hundred times that, and what the JSON reader holds for each level stays in a few KiB.
inline constexpr std::size_t max_json_depth = 1024;

/// Bytes that must be readable past the end of a text read as JSON (the reader loads whole blocks).
inline constexpr std::size_t json_padding = 64;

/// Makes `text`'s buffer hold `json_padding` bytes past its end, copying it only when it must.
void pad_for_json(std::string& text);

/// `text` in a buffer of its own with `json_padding` bytes past its end.
[[nodiscard]] std::string padded_copy(std::string_view text);

enum class json_fault_kind { syntax, too_deep };

struct json_fault {
    json_fault_kind kind = json_fault_kind::syntax;
    std::string text;  ///< the reader's description, or `too_deep_text`
};

/// The message for JSON that nests deeper than `max_depth` levels.
[[nodiscard]] std::string too_deep_text(std::size_t max_depth = max_json_depth);

/// Whether `text` is one JSON value (RFC 8259, UTF-8) nesting at most `max_depth` arrays and
/// objects. `text` must lie in a buffer with `json_padding` readable bytes after it. Never throws;
/// costs a few times the text's size while it runs and keeps nothing of a large text after it.
[[nodiscard]] std::expected<void, json_fault> check_json(std::string_view text, std::size_t max_depth = max_json_depth);

/// Gives the memory that large calls took back to the system: the C library otherwise keeps freed
/// blocks in the process, which then holds a page's largest call for the rest of the day. While
/// one thread gives memory back, a call on another returns at once. Callable from any thread.
void return_freed_memory();

/// Calls of at least this many bytes give their memory back once they have ended.
inline constexpr std::size_t large_call_size = 4 << 20;

}  // namespace ormel::bridge
