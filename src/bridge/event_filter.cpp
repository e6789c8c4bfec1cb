#include "bridge/event_filter.h"

#include <initializer_list>

namespace ormel::bridge {
namespace {

// An enumerator with value 3 gives 1 << 3, which is 8, so the values must stay below the bit width
// of unsigned.
[[nodiscard]] constexpr unsigned bit(target_kind kind) { return 1U << static_cast<unsigned>(kind); }

[[nodiscard]] constexpr unsigned bits(std::initializer_list<target_kind> kinds) {
    unsigned out = 0;
    for (target_kind k : kinds) out |= bit(k);
    return out;
}

constexpr unsigned every_kind = bits({target_kind::any, target_kind::any_label, target_kind::app, target_kind::window,
                                      target_kind::webview, target_kind::webview_window});

}  // namespace

event_filter event_filter::none() { return {every_kind, std::nullopt}; }

event_filter event_filter::exact(const event_target& target) {
    if (!is_labelled(target.kind)) return {bit(target.kind), std::nullopt};
    return {bit(target.kind), target.label};
}

event_filter event_filter::any_label(std::string label) {
    return {bits({target_kind::window, target_kind::webview, target_kind::webview_window}), std::move(label)};
}

event_filter event_filter::window(std::string label) {
    return {bits({target_kind::window, target_kind::webview_window}), std::move(label)};
}

event_filter event_filter::webview(std::string label) {
    return {bits({target_kind::webview, target_kind::webview_window}), std::move(label)};
}

event_filter event_filter::to_target(const event_target& target) {
    switch (target.kind) {
        case target_kind::any: return none();
        case target_kind::any_label: return any_label(target.label);
        default: return exact(target);
    }
}

// With window("main"), a Webview target labelled "main" already fails the mask, while a
// WebviewWindow target goes on to the label comparison.
bool event_filter::names(const event_target& target) const {
    if ((m_kinds & bit(target.kind)) == 0) return false;
    return !m_label || target.label == *m_label;
}

}  // namespace ormel::bridge
