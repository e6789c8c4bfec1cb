#include "bridge/event_target.h"

#include <array>

namespace ormel::bridge {
namespace {

struct kind_row {
    target_kind kind;
    std::string_view name;
    bool labelled;
};

// The order of the rows is also the order in which unknown_kind lists the names, and the first row
// is the one row_of falls back to.
constexpr std::array<kind_row, 6> kinds{{
    {target_kind::any, "Any", false},
    {target_kind::any_label, "AnyLabel", true},
    {target_kind::app, "App", false},
    {target_kind::window, "Window", true},
    {target_kind::webview, "Webview", true},
    {target_kind::webview_window, "WebviewWindow", true},
}};

[[nodiscard]] const kind_row& row_of(target_kind kind) {
    for (const kind_row& r : kinds) {
        if (r.kind == kind) return r;
    }
    // A kind without a row is treated as the first one, so it is named "Any" and has no label.
    return kinds.front();
}

[[nodiscard]] support::error invalid_type(const json_member& value, std::string_view expected) {
    return support::error{"invalid type: " + std::string(json_kind_name(value.kind)) + ", expected " +
                          std::string(expected)};
}

[[nodiscard]] support::error unknown_kind(std::string_view name) {
    std::string out = "unknown variant `" + std::string(name) + "`, expected one of ";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) out += ", ";
        out += "`" + std::string(kinds[i].name) + "`";
    }
    return support::error{std::move(out)};
}

}  // namespace

std::string_view kind_name(target_kind kind) { return row_of(kind).name; }

bool is_labelled(target_kind kind) { return row_of(kind).labelled; }

std::expected<event_target, support::error> read_event_target(const json_member& value) {
    if (value.kind != json_kind::object) return std::unexpected(invalid_type(value, "an event target object"));
    const auto members = read_json_object(value.text);
    if (!members) return std::unexpected(support::error{members.error().text});
    const json_member* kind = members->find("kind");
    if (kind == nullptr) return std::unexpected(support::error{"missing field `kind`"});
    if (kind->kind != json_kind::string) return std::unexpected(invalid_type(*kind, "a string in field `kind`"));
    for (const kind_row& r : kinds) {
        if (r.name != kind->string) continue;
        if (!r.labelled) return event_target{.kind = r.kind, .label = {}};
        const json_member* label = members->find("label");
        if (label == nullptr) return std::unexpected(support::error{"missing field `label`"});
        if (label->kind != json_kind::string) return std::unexpected(invalid_type(*label, "a string in field `label`"));
        return event_target{.kind = r.kind, .label = label->string};
    }
    return std::unexpected(unknown_kind(kind->string));
}

nlohmann::json target_json(const event_target& target) {
    const kind_row& r = row_of(target.kind);
    nlohmann::json out = nlohmann::json::object();
    out["kind"] = r.name;
    // A Window target labelled "main" gives {"kind":"Window","label":"main"}, while App gives just
    // {"kind":"App"}; read_event_target accepts both forms.
    if (r.labelled) out["label"] = target.label;
    return out;
}

}  // namespace ormel::bridge
