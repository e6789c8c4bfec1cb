/*
 * Assembles the scripts of a web view from fixed texts with placeholders. Each value is prepared
 * first, as plain text, JSON text or a JSON parse expression, and stored in a filling together
 * with its possible error; fill then applies the fillings in order. The bootstrap is nested: its
 * inner pieces are filled on their own and then become fillings of the outer text. The finished
 * strings own their text, so the inputs need to live only as long as the call.
 */
#include "bridge/script_list.h"

#include <nlohmann/json.hpp>

#include "bridge/invoke.h"
#include "bridge/json_text.h"
#include "bridge/scripts.h"
#include "bridge/template.h"
#include "support/placeholders.h"

namespace ormel::bridge {
namespace {

/// One placeholder and what goes in for it.
struct filling {
    std::string_view name;
    // Holding the error lets a table be written without checking each value; fill looks at it when
    // it reaches the entry.
    std::expected<std::string, support::error> value;
};

/// `text` with each filling applied in the given order; the first failed value fails the whole.
std::expected<std::string, support::error> fill(std::string_view text, std::span<const filling> fillings) {
    std::string out(text);
    for (const filling& f : fillings) {
        if (!f.value) return std::unexpected(f.value.error());
        // Each round searches the text left by the round before, inserted values included. A later
        // placeholder that occurs in an earlier value is therefore open to replacement too, which
        // makes the order of a table matter.
        out = support::fill_placeholder(out, f.name, *f.value);
    }
    return out;
}

std::expected<std::string, support::error> template_string(std::string_view text) {
    return template_value(nlohmann::json(std::string(text)));
}

// The labels go in directly as JSON text, quotes included, not as parse expressions: the label
// main becomes "main" in quotes. A label that is not valid UTF-8 fails the script.
std::expected<std::string, support::error> metadata_script(std::string_view window_label,
                                                           std::string_view webview_label) {
    const filling fillings[] = {
        {"__RAW_window_label__", strict_json_text(nlohmann::json(std::string(window_label)))},
        {"__RAW_webview_label__", strict_json_text(nlohmann::json(std::string(webview_label)))},
    };
    return fill(scripts::metadata, fillings);
}

/// The name the pattern piece gives the page for `pattern`.
std::string_view pattern_name(manifest::bridge_pattern pattern) {
    // There is no default case, so a compiler can warn when a pattern is added without a name
    // here.
    switch (pattern) {
        case manifest::bridge_pattern::brownfield: break;
    }
    return "brownfield";
}

std::expected<std::string, support::error> bootstrap_script(const script_list_inputs& inputs) {
    const filling core_fillings[] = {
        {"__TEMPLATE_os_name__", template_string(inputs.os_name)},
        {"__TEMPLATE_protocol_scheme__", template_string(inputs.settings.https_scheme ? "https" : "http")},
    };
    const filling event_fillings[] = {
        {"__RAW_listeners_function_name__", std::string(listeners_function_global)},
        {"__RAW_listeners_object_name__", std::string(listeners_object_global)},
    };
    const filling pattern_fillings[] = {
        {"__TEMPLATE_pattern__", template_value(nlohmann::json{{"pattern", pattern_name(inputs.pattern)}})},
    };
    const filling ipc_fillings[] = {
        {"__TEMPLATE_isolation_origin__", template_string("")},
    };
    // An inner piece that failed carries its error into this table, and the outer fill returns it;
    // no separate checks are needed. With freezing off, an empty text takes the placeholder's
    // place.
    const filling outer_fillings[] = {
        {"__RAW_pattern_script__", fill(scripts::pattern, pattern_fillings)},
        {"__RAW_ipc_script__", fill(scripts::ipc, ipc_fillings)},
        {"__RAW_core_script__", fill(scripts::core, core_fillings)},
        {"__RAW_event_initialization_script__", fill(scripts::event_initialization, event_fillings)},
        {"__RAW_freeze_prototype__", std::string(inputs.freeze_prototype ? scripts::freeze_prototype : "")},
    };
    return fill(scripts::bootstrap, outer_fillings);
}

}  // namespace

std::expected<std::string, support::error> invoke_initialization_script(std::string_view invoke_key,
                                                                        std::string_view os_name) {
    // The message function goes in first, so the later fillings search its text as well. The key
    // goes in last, so no filling searches the text it brings.
    const filling fillings[] = {
        {"__RAW_process_ipc_message_fn__", std::string(scripts::process_ipc_message)},
        {"__TEMPLATE_os_name__", template_string(os_name)},
        {"__TEMPLATE_fetch_channel_data_command__", template_string(channel_fetch_command)},
        {"__TEMPLATE_invoke_key__", template_string(invoke_key)},
    };
    return fill(scripts::invoke_initialization, fillings);
}

std::expected<std::vector<host::user_script>, support::error> build_script_list(const script_list_inputs& inputs) {
    // The two pieces that can fail are made before the list, since their positions in it are fixed
    // and come early.
    auto metadata = metadata_script(inputs.window_label, inputs.webview_label);
    if (!metadata) return std::unexpected(metadata.error());
    auto bootstrap = bootstrap_script(inputs);
    if (!bootstrap) return std::unexpected(bootstrap.error());

    std::vector<host::user_script> list;
    // Five covers the four fixed scripts and the optional zoom script: with two extension scripts
    // and one extra, room for eight is reserved.
    list.reserve(5 + inputs.extension_scripts.size() + inputs.extra_scripts.size());
    list.push_back({std::string(scripts::declaration), true});
    list.push_back({std::string(inputs.invoke_initialization), true});
    list.push_back({std::move(*metadata), true});
    list.push_back({std::move(*bootstrap), true});
    // Each extension's script gets a function scope of its own, so that their names cannot clash.
    for (const host::user_script& script : inputs.extension_scripts) {
        list.push_back({"(function () { " + script.source + " })();", script.main_frame_only});
    }
    // These are copied unwrapped, so their top-level names are not confined to a function as those
    // of the extension scripts are.
    list.insert(list.end(), inputs.extra_scripts.begin(), inputs.extra_scripts.end());
    if (inputs.settings.zoom_hotkeys) {
        const filling zoom_fillings[] = {{"__TEMPLATE_os_name__", template_string(inputs.os_name)}};
        auto zoom = fill(scripts::zoom_hotkeys, zoom_fillings);
        if (!zoom) return std::unexpected(zoom.error());
        list.push_back({std::move(*zoom), true});
    }
    return list;
}

}  // namespace ormel::bridge
