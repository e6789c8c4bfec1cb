/*
 * Builds the helper scripts by putting values into placeholders of fixed script texts. A value is
 * first turned into a JSON parse expression by template_value and then placed by fill_placeholder,
 * so a failure in either step comes back as the error. The print and link scripts take no value
 * and are returned as copies.
 */
#include "bridge/page_scripts.h"

#include <nlohmann/json.hpp>

#include "bridge/scripts.h"
#include "bridge/template.h"
#include "support/placeholders.h"

namespace ormel::bridge {

namespace {

std::expected<std::string, support::error> with_value(std::string_view text, std::string_view placeholder,
                                                      const nlohmann::json& value) {
    auto filled = template_value(value);
    if (!filled) return std::unexpected(filled.error());
    return support::fill_placeholder(text, placeholder, *filled);
}

}  // namespace

std::expected<std::string, support::error> drag_region_script(std::string_view os_name) {
    return with_value(scripts::drag_region, "__TEMPLATE_os_name__", std::string(os_name));
}

std::expected<std::string, support::error> print_script(std::string_view /*os_name*/) {
    return std::string(scripts::print);
}

std::expected<std::string, support::error> path_constants_script(std::string_view /*os_name*/) {
    // The second fill searches the output of the first, so the separator's text must not contain
    // the delimiter's placeholder; "/" does not.
    auto with_separator = with_value(scripts::path_constants, "__TEMPLATE_sep__", std::string(path_separator));
    if (!with_separator) return with_separator;
    return with_value(*with_separator, "__TEMPLATE_delimiter__", std::string(path_delimiter));
}

std::string link_click_script() { return std::string(scripts::link_clicks); }

std::expected<std::string, support::error> history_button_script(const host::history_button_event& event) {
    // Any button other than back is sent as 4. Pressing back gives type "mousedown" with button 3,
    // and releasing forward gives "mouseup" with button 4.
    const nlohmann::json pointer = {
        {"type", event.pressed ? "mousedown" : "mouseup"},
        {"button", event.button == host::history_button::back ? 3 : 4},
        {"buttons", event.buttons},
        {"detail", event.click_count},
        {"x", event.x},
        {"y", event.y},
        {"screenX", event.screen_x},
        {"screenY", event.screen_y},
        {"ctrlKey", event.ctrl},
        {"metaKey", event.meta},
        {"shiftKey", event.shift},
        {"altKey", event.alt},
    };
    return with_value(scripts::history_button, "__TEMPLATE_pointer__", pointer);
}

}  // namespace ormel::bridge
