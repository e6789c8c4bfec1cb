#include "bridge/event_scripts.h"

#include "bridge/js_literal.h"
#include "bridge/json_text.h"
#include "bridge/script_list.h"
#include "bridge/scripts.h"
#include "support/placeholders.h"

namespace ormel::bridge {

std::string listen_script(std::string_view event, std::uint32_t event_id, const event_target& target,
                          std::uint32_t handler_id) {
    const std::string name = apostrophe_literal(event);
    const std::string id = std::to_string(event_id);
    const std::string target_text = json_text(target_json(target));
    const std::string handler = std::to_string(handler_id);
    const support::placeholder_value values[] = {
        {"__RAW_listeners_object_name__", listeners_object_global},
        {"__RAW_event_name__", name},
        {"__RAW_event_id__", id},
        {"__RAW_target__", target_text},
        {"__RAW_handler_id__", handler},
    };
    return support::fill_placeholders(scripts::event_listen, values);
}

std::string delivery_script(std::string_view event, std::string_view payload_json, std::span<const std::uint32_t> ids) {
    const std::string name = apostrophe_literal(event);
    std::string id_list = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) id_list += ',';
        id_list += std::to_string(ids[i]);
    }
    id_list += ']';
    const support::placeholder_value values[] = {
        {"__RAW_listeners_function_name__", listeners_function_global},
        {"__RAW_event_name__", name},
        {"__RAW_payload__", payload_json},
        {"__RAW_ids__", id_list},
    };
    return support::fill_placeholders(scripts::event_delivery, values);
}

std::string event_plugin_script() {
    return support::fill_placeholder(scripts::event_plugin, "__RAW_listeners_object_name__", listeners_object_global);
}

}  // namespace ormel::bridge
