#pragma once
// Reading the members of a JSON object that a page sent, each as it stands in the text: a command
// takes what it needs and hands the rest on as text, never as a tree written out again.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormel::bridge {

enum class json_kind { null, boolean, number, string, array, object };

/// The word a message uses for `kind`: "null", "boolean", "number", "string", "array", "object".
[[nodiscard]] std::string_view json_kind_name(json_kind kind);

/// One member of an object.
struct json_member {
    std::string name;
    json_kind kind = json_kind::null;
    std::string_view text;                             ///< the value's JSON text, as it stands in the document
    std::string string = {};                           ///< a string's value
    bool boolean = false;                              ///< a boolean's value
    bool integer = false;                              ///< a number written as an integer within 64 bits
    std::optional<std::uint64_t> unsigned_value = {};  ///< such an integer when it is not negative
};

/// The members of one object, in the order of the text.
struct json_object {
    std::vector<json_member> members;

    /// The member called `name`; of several, the last, as a JSON reader that builds the object
    /// keeps it. Null when there is none.
    [[nodiscard]] const json_member* find(std::string_view name) const;
};

struct json_object_error {
    bool not_an_object = false;  ///< the text holds another kind of value
    std::string text;            ///< otherwise the reader's description
};

/// The members of the object `text` holds, reading each member's value only as far as its
/// bounds (arrays and objects are skipped, never built). `text` must lie in a buffer with
/// `json_padding` readable bytes after it, as every member's text then does too. Text that is
/// JSON, checked before, always reads; other text may read partly or fail, and what follows the
/// object is not looked at. Never throws.
[[nodiscard]] std::expected<json_object, json_object_error> read_json_object(std::string_view text);

}  // namespace ormel::bridge
