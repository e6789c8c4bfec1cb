#include "bridge/json_object.h"

#include <array>
#include <ranges>

#include <simdjson.h>

namespace ormel::bridge {
namespace {

namespace od = simdjson::ondemand;

std::string_view trimmed(std::string_view token) {
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r')) {
        token.remove_suffix(1);
    }
    return token;
}

std::unexpected<json_object_error> fault(simdjson::error_code code) {
    return std::unexpected(json_object_error{false, simdjson::error_message(code)});
}

// The text of an object or an array, skipped over rather than built.
template <class container>
simdjson::error_code read_container(simdjson::simdjson_result<container> opened, json_member& member) {
    container read;
    if (auto e = std::move(opened).get(read)) return e;
    if (auto e = read.raw_json().get(member.text)) return e;
    member.text = trimmed(member.text);
    return simdjson::SUCCESS;
}

// Fills in `member` from `value`, consuming it.
simdjson::error_code read_value(od::value value, json_member& member) {
    od::json_type type{};
    if (auto e = value.type().get(type)) return e;
    switch (type) {
        case od::json_type::object: member.kind = json_kind::object; return read_container(value.get_object(), member);
        case od::json_type::array: member.kind = json_kind::array; return read_container(value.get_array(), member);
        case od::json_type::string: {
            member.kind = json_kind::string;
            member.text = trimmed(value.raw_json_token());
            std::string_view unescaped;
            if (auto e = value.get_string().get(unescaped)) return e;
            member.string = unescaped;
            return simdjson::SUCCESS;
        }
        case od::json_type::number: {
            member.kind = json_kind::number;
            member.text = trimmed(value.raw_json_token());
            od::number number;
            // A number beyond what 64 bits or a double hold is still a number, and no integer here.
            if (value.get_number().get(number) != simdjson::SUCCESS) return simdjson::SUCCESS;
            switch (number.get_number_type()) {
                case od::number_type::signed_integer:
                    member.integer = true;
                    if (number.get_int64() >= 0) member.unsigned_value = static_cast<std::uint64_t>(number.get_int64());
                    break;
                case od::number_type::unsigned_integer:
                    member.integer = true;
                    member.unsigned_value = number.get_uint64();
                    break;
                default: break;
            }
            return simdjson::SUCCESS;
        }
        case od::json_type::boolean:
            member.kind = json_kind::boolean;
            member.text = trimmed(value.raw_json_token());
            return value.get_bool().get(member.boolean);
        case od::json_type::null: {
            member.kind = json_kind::null;
            member.text = trimmed(value.raw_json_token());
            bool null = false;
            if (auto e = value.is_null().get(null)) return e;
            return null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
        }
    }
    return simdjson::INCORRECT_TYPE;
}

}  // namespace

std::string_view json_kind_name(json_kind kind) {
    static constexpr std::array<std::string_view, 6> names{"null", "boolean", "number", "string", "array", "object"};
    return names[static_cast<std::size_t>(kind)];
}

const json_member* json_object::find(std::string_view name) const {
    for (const json_member& m : std::views::reverse(members)) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

namespace {

// A parser keeps its buffers (some four bytes for each byte of the largest text it read); one per
// thread serves the calls up to this size, and a larger text gets a parser of its own.
constexpr std::size_t kept_parser_capacity = 256 << 10;

std::expected<json_object, json_object_error> read_with(od::parser& parser, std::string_view text) {
    const simdjson::padded_string_view view(text.data(), text.size(), text.size() + simdjson::SIMDJSON_PADDING);
    od::document document;
    if (auto e = parser.iterate(view).get(document)) return fault(e);
    od::json_type type{};
    if (auto e = document.type().get(type)) return fault(e);
    if (type != od::json_type::object) return std::unexpected(json_object_error{true, {}});
    od::object object;
    if (auto e = document.get_object().get(object)) return fault(e);

    json_object read;
    for (auto field : object) {
        json_member member;
        std::string_view name;
        if (auto e = field.unescaped_key().get(name)) return fault(e);
        member.name = name;
        od::value value;
        if (auto e = field.value().get(value)) return fault(e);
        if (auto e = read_value(value, member)) return fault(e);
        read.members.push_back(std::move(member));
    }
    return read;
}

}  // namespace

std::expected<json_object, json_object_error> read_json_object(std::string_view text) {
    if (text.size() <= kept_parser_capacity) {
        thread_local od::parser kept(kept_parser_capacity);
        return read_with(kept, text);
    }
    od::parser own(text.size());
    return read_with(own, text);
}

}  // namespace ormel::bridge
