#pragma once
// Which page listeners an event reaches. A listener whose target is of kind Any hears every
// event; the others are kept or passed over by the event's filter.

#include <optional>
#include <string>

#include "bridge/event_target.h"

namespace ormel::bridge {

class event_filter {
public:
    /// No filter: every listener of the event.
    [[nodiscard]] static event_filter none();
    /// Listeners whose target equals `target` (same kind and, for labelled kinds, same label).
    [[nodiscard]] static event_filter exact(const event_target& target);
    /// Listeners of kind Window, Webview or WebviewWindow with `label`.
    [[nodiscard]] static event_filter any_label(std::string label);
    /// Listeners of kind Window or WebviewWindow with `label`: the shell's events of a window.
    [[nodiscard]] static event_filter window(std::string label);
    /// Listeners of kind Webview or WebviewWindow with `label`: the shell's events of a web view.
    [[nodiscard]] static event_filter webview(std::string label);
    /// The filter of an event a page sends to `target`: none for Any, any_label for AnyLabel,
    /// exact for the other kinds.
    [[nodiscard]] static event_filter to_target(const event_target& target);

    /// Whether the filter itself names a listener with `target` (kind Any counts only for none).
    [[nodiscard]] bool names(const event_target& target) const;
    /// Whether the event reaches a listener with `target`: kind Any, or named by the filter.
    [[nodiscard]] bool accepts(const event_target& target) const {
        return target.kind == target_kind::any || names(target);
    }

private:
    event_filter(unsigned kinds, std::optional<std::string> label) : m_kinds(kinds), m_label(std::move(label)) {}

    unsigned m_kinds;                    // one bit per target_kind
    std::optional<std::string> m_label;  // unset: the label is not looked at
};

}  // namespace ormel::bridge
