// Reads one URL Pattern request per line and writes one JSON object per line: {"error": true}
// when the pattern cannot be built (or the match throws), otherwise the test and exec results.
// A line that is not a usable request gets {"error": "<why>"}, and the run goes on.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../json_lines.h"

#include "url/urlpattern.h"

namespace {

// The keys named here mirror those that read_init and inspect accept and result_json writes, so
// they have to change together.
constexpr std::string_view usage_text =
    "usage: urlpattern-inspect < lines.jsonl\n"
    "\n"
    "Reads one JSON object per line from standard input:\n"
    "  {\"pattern\": <string or init>, \"base\": <string>, \"options\": {\"ignoreCase\": <bool>},\n"
    "   \"input\": <string or init>, \"inputBase\": <string>}\n"
    "where an init is an object of strings with any of protocol, username, password, hostname,\n"
    "port, pathname, search, hash and baseURL; base, options, input and inputBase are optional\n"
    "(no input matches the empty init). Writes one JSON object per line:\n"
    "  {\"error\": true} when the pattern cannot be built, or the match throws (an init input\n"
    "  with an inputBase);\n"
    "  {\"test\": <bool>, \"exec\": null | {<component>: {\"input\": ..., \"groups\": {...}}}}\n"
    "  otherwise, with all eight components and null for an optional group that did not match.\n"
    "A line that is not such an object gets {\"error\": \"<why>\"}.\n";

using json = nlohmann::json;
using ormel::tools::error_line;
using ormel::tools::ordered_json;
using ormel::url::url_component;
using ormel::url::url_pattern;
using ormel::url::url_pattern_init;

// An init object: strings only, under known keys, so that a misspelt key is reported rather
// than silently matching everything.
std::optional<url_pattern_init> read_init(const json& object, std::string_view field, std::string& why) {
    // An empty result always comes with a filled why, and a successful one leaves why untouched,
    // so callers may test the result itself.
    url_pattern_init init;
    for (const auto& [key, value] : object.items()) {
        std::optional<std::string>* slot = nullptr;
        // Finds the member of init that the key names and keeps a pointer to it, so the value is
        // stored straight into init. A key such as "hostnam" equals no component name, leaves slot
        // null and is reported by name.
        for (const auto component : ormel::url::url_components) {
            if (key == ormel::url::component_name(component)) slot = &init[component];
        }
        if (key == "baseURL") slot = &init.base_url;
        if (slot == nullptr) {
            why = "\"" + std::string(field) + "\" has an unknown key \"" + key + "\"";
            return std::nullopt;
        }
        // Null is refused here, unlike in optional_string, so a component that should stay unset
        // has to be left out of the object.
        if (!value.is_string()) {
            why = "\"" + std::string(field) + "." + key + "\" must be a string";
            return std::nullopt;
        }
        *slot = value.get<std::string>();
    }
    return init;
}

// An empty result has two meanings: the field is absent or null, with why untouched, or it has the
// wrong type, with why filled. Callers must therefore look at why and not only at the result.
std::optional<std::string> optional_string(const json& request, const char* field, std::string& why) {
    const auto found = request.find(field);
    if (found == request.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        why = std::string("\"") + field + "\" must be a string";
        return std::nullopt;
    }
    return found->get<std::string>();
}

// Expects a match that already ran without error. An empty one gives {"test": false, "exec": null}
// when the caller passes test as false.
ordered_json result_json(const ormel::url::pattern_match& match, bool test) {
    ordered_json out{{"test", test}};
    if (!match) {
        out["exec"] = nullptr;
        return out;
    }
    ordered_json exec = ordered_json::object();
    for (const auto component : ormel::url::url_components) {
        const auto& part = (*match)[component];
        // Starting from an explicit object makes a component without groups print {} instead of
        // null.
        ordered_json groups = ordered_json::object();
        for (const auto& [name, value] : part.groups) {
            // A group that took no part in the match becomes null, which keeps it apart from one
            // that matched an empty string.
            if (value)
                groups[name] = *value;
            else
                groups[name] = nullptr;
        }
        exec[std::string(ormel::url::component_name(component))] =
            ordered_json{{"input", part.input}, {"groups", groups}};
    }
    out["exec"] = std::move(exec);
    return out;
}

ordered_json inspect(std::string_view line) {
    const auto request = json::parse(line, nullptr, false);
    if (request.is_discarded()) return error_line("line is not valid JSON");
    if (!request.is_object()) return error_line("line is not a JSON object");

    std::string why;
    // Both calls share why, so one check covers them. If both fields have the wrong type, the
    // second message replaces the first: {"base": 1, "inputBase": 2} reports only "inputBase".
    const auto base = optional_string(request, "base", why);
    const auto input_base = optional_string(request, "inputBase", why);
    if (!why.empty()) return error_line(why);

    ormel::url::url_pattern_options options;
    // Null counts as no options, and an empty object leaves the defaults in place too.
    if (const auto found = request.find("options"); found != request.end() && !found->is_null()) {
        if (!found->is_object()) return error_line("\"options\" must be an object");
        for (const auto& [key, value] : found->items()) {
            if (key != "ignoreCase") return error_line("\"options\" has an unknown key \"" + key + "\"");
            if (!value.is_boolean()) return error_line("\"options.ignoreCase\" must be a boolean");
            options.ignore_case = value.get<bool>();
        }
    }

    const auto pattern_field = request.find("pattern");
    if (pattern_field == request.end()) return error_line("\"pattern\" is missing");
    // The error value is only a placeholder, since each branch below either assigns pattern or
    // returns. A failed create is kept here and not answered at once, so that an unusable "input"
    // is still reported with its reason first.
    std::expected<url_pattern, ormel::url::pattern_error> pattern = std::unexpected(ormel::url::pattern_error{});
    if (pattern_field->is_string()) {
        pattern = url_pattern::create(pattern_field->get_ref<const std::string&>(), base, options);
    } else if (pattern_field->is_object()) {
        const auto init = read_init(*pattern_field, "pattern", why);
        if (!init) return error_line(why);
        // A base URL beside an init pattern is refused, as the constructor refuses it.
        if (base) return ordered_json{{"error", true}};
        pattern = url_pattern::create(*init, options);
    } else {
        return error_line("\"pattern\" must be a string or an object");
    }

    const auto input_field = request.find("input");
    // Also a placeholder: every branch that does not return assigns the result of exec.
    std::expected<ormel::url::pattern_match, ormel::url::pattern_error> match = ormel::url::pattern_match{};
    if (input_field == request.end() || input_field->is_null()) {
        // An inputBase without an input makes the request itself unusable, so it gets a written
        // reason, even when the pattern failed to build.
        if (input_base) return error_line("\"inputBase\" needs an \"input\"");
        if (!pattern) return ordered_json{{"error", true}};
        match = pattern->exec(url_pattern_init{});
    } else if (input_field->is_string()) {
        if (!pattern) return ordered_json{{"error", true}};
        match = pattern->exec(input_field->get_ref<const std::string&>(), input_base);
    } else if (input_field->is_object()) {
        const auto init = read_init(*input_field, "input", why);
        if (!init) return error_line(why);
        // Comes after read_init so that a misspelt key in the input is explained. An init input
        // beside an inputBase then gets the bare error that the usage text promises for a match
        // that throws.
        if (!pattern || input_base) return ordered_json{{"error", true}};
        match = pattern->exec(*init);
    } else {
        return error_line("\"input\" must be a string or an object");
    }
    // There are two layers: the outer one is empty when exec failed, the inner one when the
    // pattern simply did not match. Only the first is an error.
    if (!match) return ordered_json{{"error", true}};
    // The "test" value is taken from the same exec result, so it cannot disagree with "exec".
    return result_json(*match, match->has_value());
}

}  // namespace

// Anything inspect throws is caught per line inside run_json_lines, so the next line is still
// answered.
int main(int argc, char** argv) { return ormel::tools::run_json_lines(argc, argv, usage_text, inspect); }
