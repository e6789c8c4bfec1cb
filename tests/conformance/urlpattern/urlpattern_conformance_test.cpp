// URL Pattern against the web-platform-tests data: one test per entry of
// urlpatterntestdata.json, plus a summary that prints the pass count.
//
// Each entry is read as the web-platform-tests harness reads it: construct with `pattern`,
// compare each component's pattern string (computed from the pattern when `expected_obj` leaves
// it out), then call test() and exec() with `inputs` and compare with `expected_match`.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "row_name.h"
#include "url/url.h"
#include "url/urlpattern.h"

namespace {

using json = nlohmann::ordered_json;
using ormel::url::url_component;
using ormel::url::url_pattern;
using ormel::url::url_pattern_init;

const std::string data_path = std::string(ORMEL_TESTDATA_DIR) + "/wpt/urlpattern/urlpatterntestdata.json";

// Script strings are UTF-16, and the URL Pattern API converts lone surrogates to U+FFFD; JSON
// readers refuse lone surrogate escapes, so they are converted the same way before parsing.
std::string replace_lone_surrogates(const std::string& text) {
    auto unit_at = [&](std::size_t i) -> std::optional<unsigned> {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
        unsigned value = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            const char c = text[k];
            value *= 16;
            if (c >= '0' && c <= '9')
                value += c - '0';
            else if (c >= 'a' && c <= 'f')
                value += c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value += c - 'A' + 10;
            else
                return std::nullopt;
        }
        return value;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const auto unit = unit_at(i);
        if (!unit) {
            out += text.substr(i, 2);
            ++i;
            continue;
        }
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            const auto next = unit_at(i + 6);
            if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
                out += text.substr(i, 12);
                i += 11;
                continue;
            }
            out += "\\uFFFD";
        } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
            out += "\\uFFFD";
        } else {
            out += text.substr(i, 6);
        }
        // With the loop's own increment this steps over the six characters of the escape.
        i += 5;
    }
    return out;
}

// One object of the data file. The index is its position in the whole array, non-object elements
// included; the known-failures list and the test names use the same number.
struct entry {
    std::size_t index = 0;
    json data;
};

// Gives an empty list when the file cannot be opened, does not parse or is not an array;
// data_is_present tells a missing file from the other cases.
std::vector<entry> load_entries() {
    std::ifstream in(data_path);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value, which fails the array
    // check below.
    const json all = json::parse(replace_lone_surrogates(text.str()), nullptr, false);
    std::vector<entry> entries;
    if (!all.is_array()) return entries;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].is_object()) entries.push_back({i, all[i]});
    }
    return entries;
}

// Loaded on the first call and then shared, so the per-entry tests and the summary work on the
// same entries.
const std::vector<entry>& entries() {
    static const std::vector<entry> loaded = load_entries();
    return loaded;
}

// Reads lines of the form index|reason, skipping empty lines, lines that start with # and lines
// without a bar. A repeated index keeps its last reason. A missing file gives an empty map, so
// every failing entry then counts as unexpected.
std::map<std::size_t, std::string> load_known_failures() {
    std::map<std::size_t, std::string> known;
    std::ifstream in(ORMEL_URLPATTERN_KNOWN_FAILURES);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto bar = line.find('|');
        if (bar == std::string::npos) continue;
        known[std::stoul(line.substr(0, bar))] = line.substr(bar + 1);
    }
    return known;
}

const std::map<std::size_t, std::string>& known_failures() {
    static const auto known = load_known_failures();
    return known;
}

// Pairs each component with its key in the JSON data. evaluate() walks this order, so it decides
// which of several differences is reported.
constexpr std::array<std::pair<url_component, const char*>, 8> components = {{
    {url_component::protocol, "protocol"},
    {url_component::username, "username"},
    {url_component::password, "password"},
    {url_component::hostname, "hostname"},
    {url_component::port, "port"},
    {url_component::pathname, "pathname"},
    {url_component::search, "search"},
    {url_component::hash, "hash"},
}};

// Takes over string members only; a missing key or a value of another type leaves the field as
// default-constructed. Constructor arguments, exec inputs and the inputs expected back all pass
// through here and so are read alike.
url_pattern_init init_from(const json& object) {
    url_pattern_init init;
    for (const auto& [component, name] : components) {
        if (object.contains(name) && object[name].is_string()) init[component] = object[name].get<std::string>();
    }
    if (object.contains("baseURL") && object["baseURL"].is_string())
        init.base_url = object["baseURL"].get<std::string>();
    return init;
}

// The constructor call an entry's `pattern` array stands for; absent when the call throws for a
// reason of argument conversion.
std::expected<url_pattern, ormel::url::pattern_error> construct(const json& args) {
    using ormel::url::pattern_error;
    ormel::url::url_pattern_options options;
    std::optional<std::string> base;
    // The second argument is either a base URL string or the options; a third argument is looked
    // at only after a base URL.
    if (args.size() > 1) {
        if (args[1].is_string()) {
            base = args[1].get<std::string>();
            if (args.size() > 2) {
                if (!args[2].is_object()) return std::unexpected(pattern_error{"options must be an object"});
                options.ignore_case = args[2].value("ignoreCase", false);
            }
        } else if (args[1].is_object()) {
            options.ignore_case = args[1].value("ignoreCase", false);
        }
    }
    if (args.empty()) return url_pattern::create(url_pattern_init{}, options);
    if (args[0].is_string()) return url_pattern::create(args[0].get<std::string>(), base, options);
    // String patterns have returned by now, so a base here accompanies an init pattern, which
    // counts as a failed construction.
    if (base) return std::unexpected(pattern_error{"a base URL with an init pattern"});
    return url_pattern::create(init_from(args[0]), options);
}

// What the harness expects a component's pattern string to be when expected_obj leaves it out
// (the harness's rule, which the data's README states without the exactly-empty case).
std::string implied_pattern(const json& data, url_component component, const char* name) {
    const json& args = data["pattern"];
    // For each component, the ones whose presence in an init object makes it a wildcard instead of
    // a value inherited from the base URL.
    static const std::map<std::string, std::vector<std::string>> earlier = {
        {"protocol", {}},
        {"username", {}},
        {"password", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    // Components listed as exactly empty have the empty pattern.
    if (data.contains("exactly_empty_components")) {
        for (const auto& item : data["exactly_empty_components"]) {
            if (item.is_string() && item.get<std::string>() == name) return "";
        }
    }
    const bool init = !args.empty() && args[0].is_object();
    // An empty string does not count as given and falls through to the rules below.
    if (init && args[0].contains(name) && args[0][name].is_string() && !args[0][name].get<std::string>().empty()) {
        return args[0][name].get<std::string>();
    }
    // Must come before the base URL lookup: with pathname and baseURL given, search is "*" because
    // pathname is among its earlier components, while hostname is still taken from the base. The
    // key alone counts, whatever its value.
    if (init) {
        for (const auto& other : earlier.at(name)) {
            if (args[0].contains(other)) return "*";
        }
    }
    std::optional<std::string> base_text;
    if (init && args[0].contains("baseURL") && args[0]["baseURL"].is_string())
        base_text = args[0]["baseURL"].get<std::string>();
    else if (args.size() > 1 && args[1].is_string())
        base_text = args[1].get<std::string>();
    // Username and password are not inherited from a base URL, so without a value of their own
    // they end at "*".
    if (base_text && component != url_component::username && component != url_component::password) {
        const auto base = ormel::url::url::parse(*base_text);
        if (base) {
            switch (component) {
                case url_component::protocol: return std::string(base->scheme());
                case url_component::hostname: return base->hostname();
                case url_component::port: return base->port();
                case url_component::pathname: return base->pathname();
                // A non-empty search or hash starts with its ? or #, which the pattern string
                // leaves out.
                case url_component::search: return base->search().empty() ? "" : base->search().substr(1);
                case url_component::hash: return base->hash().empty() ? "" : base->hash().substr(1);
                default: break;
            }
        }
    }
    return "*";
}

using match_outcome = std::expected<ormel::url::pattern_match, ormel::url::pattern_error>;

// Mirrors construct() for the matching call: no inputs stand for an empty init, a string may have
// a base URL beside it, and an init with a second argument is an error. The result has two layers:
// the error of the call outside, the match or its absence inside.
match_outcome run_exec(const url_pattern& pattern, const json& inputs) {
    using ormel::url::pattern_error;
    if (inputs.empty()) return pattern.exec(url_pattern_init{});
    if (inputs[0].is_string()) {
        std::optional<std::string> base;
        if (inputs.size() > 1 && inputs[1].is_string()) base = inputs[1].get<std::string>();
        return pattern.exec(inputs[0].get<std::string>(), base);
    }
    if (inputs.size() > 1) return std::unexpected(pattern_error{"a base URL with an init input"});
    return pattern.exec(init_from(inputs[0]));
}

bool contains(const json& list, const char* name) {
    if (!list.is_array()) return false;
    for (const auto& item : list) {
        if (item.is_string() && item.get<std::string>() == name) return true;
    }
    return false;
}

// Runs one entry; returns the first difference, or nothing when the entry passes.
std::optional<std::string> evaluate(const json& data) {
    const json& args = data["pattern"];
    const auto pattern = construct(args);
    // An entry without expected_obj gets an empty object, so every component is checked against
    // implied_pattern().
    const json expected_obj = data.value("expected_obj", json::object());
    if (expected_obj.is_string() && expected_obj.get<std::string>() == "error") {
        if (pattern) return "construction succeeded, expected an error";
        return std::nullopt;
    }
    if (!pattern) return "construction failed: " + pattern.error().message;

    // A named local, because exactly_empty may refer to it until the end of the function.
    const json empty_list = json::array();
    const json& exactly_empty =
        data.contains("exactly_empty_components") ? data["exactly_empty_components"] : empty_list;
    for (const auto& [component, name] : components) {
        std::string expected;
        if (expected_obj.is_object() && expected_obj.contains(name))
            expected = expected_obj[name].get<std::string>();
        else
            expected = implied_pattern(data, component, name);
        const auto actual = pattern->component_pattern(component);
        if (actual != expected) {
            return std::string("pattern of ") + name + " is '" + std::string(actual) + "', expected '" + expected + "'";
        }
    }

    // An entry without inputs tests construction alone.
    if (!data.contains("inputs")) return std::nullopt;
    const json& inputs = data["inputs"];
    const json& expected_match = data["expected_match"];
    const auto outcome = run_exec(*pattern, inputs);
    if (expected_match.is_string() && expected_match.get<std::string>() == "error") {
        if (outcome) return "exec succeeded, expected an error";
        return std::nullopt;
    }
    if (!outcome) return "exec failed: " + outcome.error().message;
    // JSON null means that the call must succeed and find no match, unlike the "error" case above,
    // where the call itself must fail.
    if (expected_match.is_null()) {
        if (outcome->has_value()) return "matched, expected no match";
        return std::nullopt;
    }
    if (!outcome->has_value()) return "no match, expected a match";
    const auto& result = **outcome;

    const json& expected_inputs = expected_match.contains("inputs") ? expected_match["inputs"] : inputs;
    // A call without inputs ran with one empty init, so an expected [] is compared as [{}], a list
    // of length 1.
    const json call_inputs =
        expected_inputs.empty() && inputs.empty() ? json::array({json::object()}) : expected_inputs;
    if (result.inputs.size() != call_inputs.size()) return "result.inputs has the wrong length";
    for (std::size_t i = 0; i < result.inputs.size(); ++i) {
        const auto& actual = result.inputs[i];
        const json& wanted = call_inputs[i];
        // A reported input is either a string or an init. Objects are compared after init_from(),
        // so the order of their keys does not matter.
        if (const auto* text = std::get_if<std::string>(&actual)) {
            if (!wanted.is_string() || wanted.get<std::string>() != *text) return "result.inputs differs";
        } else if (!wanted.is_object() || init_from(wanted) != std::get<url_pattern_init>(actual)) {
            return "result.inputs differs";
        }
    }

    for (const auto& [component, name] : components) {
        std::string want_input;
        std::map<std::string, std::optional<std::string>> want_groups;
        if (expected_match.contains(name)) {
            const json& c = expected_match[name];
            want_input = c["input"].get<std::string>();
            for (const auto& [key, value] : c["groups"].items()) {
                // A null marks a group without a value, which is kept distinct from a group that
                // matched the empty string.
                want_groups[key] =
                    value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
            }
        } else if (!contains(exactly_empty, name)) {
            // A component the entry leaves out is expected to have an empty input and a group "0"
            // holding the empty string; one listed as exactly empty has no groups at all.
            want_groups["0"] = "";
        }
        const auto& got = result[component];
        // Copied into the same map type as want_groups, so the comparison does not depend on the
        // order in which the result lists its groups.
        std::map<std::string, std::optional<std::string>> got_groups(got.groups.begin(), got.groups.end());
        if (got.input != want_input)
            return std::string(name) + " input is '" + got.input + "', expected '" + want_input + "'";
        if (got_groups != want_groups) return std::string(name) + " groups differ";
    }
    return std::nullopt;
}

// "entry_<index>", then as much of the pattern as a test name can hold, 56 characters in all.
std::string entry_name(const testing::TestParamInfo<entry>& info) {
    char number[16];
    std::snprintf(number, sizeof number, "entry_%03zu", info.param.index);
    const std::string head = number;
    // For index 7 the head is "entry_007", 9 characters, which leaves 56 - 9 - 1 = 46 for the
    // pattern. The index keeps names distinct when two patterns shorten to the same text.
    return ormel::test_support::row_name_from(head, info.param.data["pattern"].dump(), 56 - head.size() - 1);
}

class urlpatterntestdata : public testing::TestWithParam<entry> {};

TEST_P(urlpatterntestdata, entry) {
    const auto& e = GetParam();
    const auto failure = evaluate(e.data);
    const auto known = known_failures().find(e.index);
    if (known != known_failures().end()) {
        // GTEST_SKIP returns from the test, so the next line is reached only when a listed entry
        // passes. Failing there keeps the list from going stale.
        if (failure) GTEST_SKIP() << "known failure:" << known->second << " (" << *failure << ")";
        FAIL() << "listed in known_failures.txt but passes now: remove it from the list";
    }
    EXPECT_FALSE(failure.has_value()) << "pattern " << e.data["pattern"].dump() << " inputs "
                                      << e.data.value("inputs", json()).dump() << ": " << failure.value_or("");
}

INSTANTIATE_TEST_SUITE_P(wpt, urlpatterntestdata, testing::ValuesIn(entries()), entry_name);
// Without the data file the parameter list is empty, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(urlpatterntestdata);

// Evaluates every entry again instead of collecting results from the tests above, so the count
// does not depend on a test filter or on tests sharing one process.
TEST(urlpatterntestdata_summary, prints_pass_count) {
    if (entries().empty()) GTEST_SKIP() << "conformance data not found at " << data_path;
    std::size_t passed = 0;
    for (const auto& e : entries()) passed += evaluate(e.data).has_value() ? 0 : 1;
    std::cout << "urlpatterntestdata.json: " << passed << "/" << entries().size() << " passed" << std::endl;
    RecordProperty("passed", static_cast<int>(passed));
    RecordProperty("total", static_cast<int>(entries().size()));
    // Every failure must be a listed one; the per-entry tests name which.
    EXPECT_EQ(entries().size() - passed, known_failures().size());
}

// A missing file skips, while a file that opens but yields no entries, because it does not parse
// or holds no objects, fails.
TEST(urlpatterntestdata_summary, data_is_present) {
    std::ifstream in(data_path);
    if (!in) GTEST_SKIP() << "conformance data not found at " << data_path;
    EXPECT_FALSE(entries().empty()) << data_path << " holds no entries";
}

}  // namespace

int main(int argc, char** argv) {
    // Must run before RUN_ALL_TESTS: it takes the GoogleTest flags out of argv and registers the
    // parameterized tests.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
