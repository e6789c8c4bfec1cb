/*
 * Converts event targets from and to JSON with the help of one table that gives each kind's page
 * name and whether it carries a label. Reading searches the table by name and writing searches it
 * by enumerator, so both directions agree as long as a new kind gets its row here.
 */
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

[[nodiscard]] std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

[[nodiscard]] std::string unknown_kind(std::string_view name) {
    std::string out = "unknown variant `" + std::string(name) + "`, expected one of ";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) out += ", ";
        out += "`" + std::string(kinds[i].name) + "`";
    }
    return out;
}

}  // namespace

std::string_view kind_name(target_kind kind) { return row_of(kind).name; }

bool is_labelled(target_kind kind) { return row_of(kind).labelled; }

std::expected<event_target, std::string> read_event_target(const nlohmann::json& value) {
    if (!value.is_object()) return std::unexpected(invalid_type(value, "an event target object"));
    const auto kind = value.find("kind");
    if (kind == value.end()) return std::unexpected(std::string("missing field `kind`"));
    if (!kind->is_string()) return std::unexpected(invalid_type(*kind, "a string in field `kind`"));
    const auto& name = kind->get_ref<const std::string&>();
    for (const kind_row& r : kinds) {
        // Names are compared exactly, so "window" in lower case matches no row and ends in
        // unknown_kind.
        if (r.name != name) continue;
        // A label given with an unlabelled kind is ignored, whatever its type:
        // {"kind":"App","label":5} is accepted and the label dropped.
        if (!r.labelled) return event_target{.kind = r.kind, .label = {}};
        const auto label = value.find("label");
        if (label == value.end()) return std::unexpected(std::string("missing field `label`"));
        if (!label->is_string()) return std::unexpected(invalid_type(*label, "a string in field `label`"));
        return event_target{.kind = r.kind, .label = label->get<std::string>()};
    }
    return std::unexpected(unknown_kind(name));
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
