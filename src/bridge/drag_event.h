#pragma once
// What a drag over a web view tells the pages: the event's name and its payload.

#include <string_view>

#include <nlohmann/json.hpp>

#include "host/host.h"

namespace ormel::bridge {

/// One drag step as a page event.
struct drag_message {
    std::string_view name;   ///< "shell://drag-enter", "-over", "-drop" or "-leave"
    nlohmann::json payload;  ///< paths and position (enter, drop), position (over), null (leave)
    friend bool operator==(const drag_message&, const drag_message&) = default;
};

/// The page event of `event`.
[[nodiscard]] drag_message drag_event_message(const host::drag_event& event);

}  // namespace ormel::bridge
