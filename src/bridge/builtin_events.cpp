/*
 * Builds the JSON payloads of the shell's events from host values, with scale_payload nesting the
 * object that size_payload makes.
 */
#include "bridge/builtin_events.h"

#include <string>

namespace ormel::bridge::builtin_events {

nlohmann::json size_payload(host::physical_size size) { return {{"width", size.width}, {"height", size.height}}; }

nlohmann::json position_payload(host::physical_position position) { return {{"x", position.x}, {"y", position.y}}; }

nlohmann::json scale_payload(double scale_factor, host::physical_size size) {
    return {{"scaleFactor", scale_factor}, {"size", size_payload(size)}};
}

// Every appearance other than dark is sent as "light".
nlohmann::json theme_payload(host::appearance now) { return now == host::appearance::dark ? "dark" : "light"; }

nlohmann::json label_payload(std::string_view label) { return {{"label", std::string(label)}}; }

}  // namespace ormel::bridge::builtin_events
