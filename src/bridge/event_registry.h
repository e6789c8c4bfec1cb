#pragma once
// The bridge's record of page listeners: per web view, per event name, the event id and target of
// each listener, in the order they were added. One lock guards it, held only while records are
// added, removed or collected, never while an event is delivered.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/event_filter.h"
#include "bridge/event_target.h"

namespace ormel::bridge {

/// One page listener, as the bridge keeps it.
struct listener_record {
    std::uint32_t id = 0;
    event_target target;
};

/// The listeners of one web view that an event reaches, in the order they were added.
struct delivery {
    std::string webview_label;
    std::vector<std::uint32_t> ids;
    friend bool operator==(const delivery&, const delivery&) = default;
};

/// Safe to use from any thread.
class listener_registry {
public:
    /// Records a listener of `event` in the web view `webview`.
    void add(std::string_view webview, std::string_view event, listener_record record);
    /// Removes the listener `id` of `event` in `webview`; false when there was none.
    bool remove(std::string_view webview, std::string_view event, std::uint32_t id);
    /// Removes every listener of `webview` (gone, or showing a new document).
    void forget_webview(std::string_view webview);

    /// For each web view (by label order) with listeners of `event` that `filter` lets through,
    /// their ids. Web views whose listeners are all passed over are left out.
    [[nodiscard]] std::vector<delivery> collect(std::string_view event, const event_filter& filter) const;

    /// Whether some web view has a listener of `event` whose target `filter` names itself (a
    /// listener of kind Any does not count, unless the filter is none).
    [[nodiscard]] bool has_named_listener(std::string_view event, const event_filter& filter) const;

private:
    using by_event = std::map<std::string, std::vector<listener_record>, std::less<>>;
    mutable std::mutex m_lock;
    std::map<std::string, by_event, std::less<>> m_webviews;
};

}  // namespace ormel::bridge
