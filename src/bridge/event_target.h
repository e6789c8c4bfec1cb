#pragma once
// Whom an event is for: the six kinds of event target, read from and written as the JSON object
// a page sends and keeps ({"kind":"Window","label":"main"}).

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/json_object.h"
#include "support/error.h"

namespace ormel::bridge {

enum class target_kind { any, any_label, app, window, webview, webview_window };

/// One event target. `label` is empty, and ignored, for the kinds that carry none (any, app).
struct event_target {
    target_kind kind = target_kind::any;
    std::string label;
    friend bool operator==(const event_target&, const event_target&) = default;
};

/// The name pages use for `kind` ("Any", "AnyLabel", "App", "Window", "Webview", "WebviewWindow").
[[nodiscard]] std::string_view kind_name(target_kind kind);

/// Whether targets of `kind` carry a label.
[[nodiscard]] bool is_labelled(target_kind kind);

/// The target `value` describes: an object whose `kind` is one of the six names and that holds a
/// string `label` for the labelled kinds (other members are ignored). Otherwise the reader's
/// message, naming the field at fault.
[[nodiscard]] std::expected<event_target, support::error> read_event_target(const json_member& value);

/// `target` as its JSON object: `kind`, then `label` for the labelled kinds.
[[nodiscard]] nlohmann::json target_json(const event_target& target);

}  // namespace ormel::bridge
