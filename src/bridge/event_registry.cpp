/*
 * Keeps the listeners in nested maps, from web view label to event name to a vector of records,
 * and takes the lock in each method. collect copies labels and ids into its result, so the caller
 * can deliver the event after the lock is released and while other threads change the registry.
 */
#include "bridge/event_registry.h"

#include <algorithm>

namespace ormel::bridge {

// try_emplace leaves an existing entry alone, so new records go to the end of its vector. Ids are
// not checked for duplicates: one added twice is stored twice, collected twice, and removed by a
// single `remove`.
void listener_registry::add(std::string_view webview, std::string_view event, listener_record record) {
    std::lock_guard lock(m_lock);
    auto view = m_webviews.try_emplace(std::string(webview)).first;
    view->second.try_emplace(std::string(event)).first->second.push_back(std::move(record));
}

bool listener_registry::remove(std::string_view webview, std::string_view event, std::uint32_t id) {
    std::lock_guard lock(m_lock);
    const auto view = m_webviews.find(webview);
    if (view == m_webviews.end()) return false;
    const auto records = view->second.find(event);
    if (records == view->second.end()) return false;
    const auto removed = std::erase_if(records->second, [id](const listener_record& r) { return r.id == id; });
    // Empty entries go, so that a long run of listen and unlisten leaves nothing behind.
    if (records->second.empty()) view->second.erase(records);
    // This test must follow the erasure of the event's entry, since that is what can leave the web
    // view's map empty.
    if (view->second.empty()) m_webviews.erase(view);
    return removed > 0;
}

void listener_registry::forget_webview(std::string_view webview) {
    std::lock_guard lock(m_lock);
    if (const auto view = m_webviews.find(webview); view != m_webviews.end()) m_webviews.erase(view);
}

std::vector<delivery> listener_registry::collect(std::string_view event, const event_filter& filter) const {
    std::vector<delivery> out;
    std::lock_guard lock(m_lock);
    for (const auto& [label, events] : m_webviews) {
        const auto records = events.find(event);
        if (records == events.end()) continue;
        delivery d{.webview_label = label, .ids = {}};
        for (const listener_record& r : records->second) {
            if (filter.accepts(r.target)) d.ids.push_back(r.id);
        }
        if (!d.ids.empty()) out.push_back(std::move(d));
    }
    return out;
}

bool listener_registry::has_named_listener(std::string_view event, const event_filter& filter) const {
    std::lock_guard lock(m_lock);
    return std::ranges::any_of(m_webviews, [&](const auto& view) {
        const auto records = view.second.find(event);
        return records != view.second.end() &&
               std::ranges::any_of(records->second, [&](const listener_record& r) { return filter.names(r.target); });
    });
}

}  // namespace ormel::bridge
