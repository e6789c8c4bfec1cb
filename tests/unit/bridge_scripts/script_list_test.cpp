// The invoke initialization script and the script list of a web view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/script_list.h"
#include "row_name.h"

namespace {

using ormel::bridge::build_script_list;
using ormel::bridge::invoke_initialization_script;
using ormel::bridge::script_list_inputs;
using ormel::host::user_script;

// A key with Z85's punctuation, which a template value must carry unchanged.
constexpr std::string_view key = "rq:^&x0/Y*$#[]{}@%.-";

// Moves on by one character after each hit, so overlapping occurrences count too: "aa" is found
// twice in "aaa".
std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The two prefixes begin the names of the template's placeholders; either one in a finished script
// means that a value was not filled in.
void expect_no_placeholder(const std::string& script) {
    EXPECT_EQ(script.find("__RAW_"), std::string::npos) << script;
    EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos) << script;
}

class script_list_test : public testing::Test {
protected:
    // Made with a valid key and system name; value() throws on an error, which fails the test
    // before its body runs.
    std::string invoke_initialization = invoke_initialization_script(key, "linux").value();
    std::vector<user_script> extensions{{"window.a = 1;", true}, {"window.b = 2;", true}};
    std::vector<user_script> extras{{"window.extra = 3;", true}};
    // Built from the three members above, which must stay declared before it because members are
    // initialized in that order. Tests change single fields and then call build().
    script_list_inputs inputs{.window_label = "main",
                              .webview_label = "main",
                              .settings = {},
                              .freeze_prototype = false,
                              .extension_scripts = extensions,
                              .extra_scripts = extras,
                              .invoke_initialization = invoke_initialization};

    // Reads `inputs` afresh on each call, so a test can build, change a setting and build again.
    std::vector<user_script> build() {
        auto list = build_script_list(inputs);
        EXPECT_TRUE(list.has_value()) << list.error().description;
        // A failed build gives an empty list after the failure is recorded. Tests therefore assert
        // the size or use at(), which throws, before they look at an element.
        return list.value_or(std::vector<user_script>{});
    }
};

// The count of one shows that the key is not repeated elsewhere in the script. Its punctuation
// must arrive unchanged inside the JSON.parse literal.
TEST_F(script_list_test, invoke_key_is_only_a_template_value_of_a_local_constant) {
    EXPECT_EQ(count(invoke_initialization, key), 1U);
    EXPECT_NE(invoke_initialization.find("const __SHELL_INVOKE_KEY__ = JSON.parse('\"" + std::string(key) + "\"');"),
              std::string::npos);
    EXPECT_NE(invoke_initialization.find("JSON.parse('\"plugin:__SHELL_CHANNEL__|fetch\"')"), std::string::npos);
    EXPECT_NE(invoke_initialization.find("const osName = JSON.parse('\"linux\"');"), std::string::npos);
    EXPECT_NE(invoke_initialization.find("const processIpcMessage = function processIpcMessage("), std::string::npos);
    expect_no_placeholder(invoke_initialization);
}

// Seven scripts: four that the bridge makes, the two from the extensions and the extra one. An
// extension's script is wrapped in a function, which keeps its declarations out of the page's
// global scope; the extra one is passed on as it is.
TEST_F(script_list_test, lists_the_scripts_in_injection_order) {
    const auto list = build();
    ASSERT_EQ(list.size(), 7U);
    EXPECT_NE(list[0].source.find("'isShell'"), std::string::npos);
    EXPECT_EQ(list[1].source, invoke_initialization);
    EXPECT_NE(list[2].source.find("'metadata'"), std::string::npos);
    EXPECT_TRUE(list[3].source.starts_with("(function () {"));
    EXPECT_EQ(list[4].source, "(function () { window.a = 1; })();");
    EXPECT_EQ(list[5].source, "(function () { window.b = 2; })();");
    EXPECT_EQ(list[6].source, "window.extra = 3;");
    for (const user_script& script : list) EXPECT_TRUE(script.main_frame_only);
}

// The freeze setting is switched on so that its piece is present and can be placed ahead of the
// others.
TEST_F(script_list_test, bootstrap_holds_its_pieces_in_order) {
    inputs.freeze_prototype = true;
    const std::string bootstrap = build().at(3).source;
    const std::vector<std::string_view> pieces_in_order = {
        "Object.freeze(Object.prototype)",
        "JSON.parse('{\"pattern\":\"brownfield\"}')",
        "const isolationOrigin = JSON.parse('\"\"');",
        "const protocolScheme = JSON.parse('\"http\"');",
        "'__internal_unstable_listeners_function_id__'",
        "window['__internal_unstable_listeners_object_id__']",
    };
    // Holds where the last piece was found. Each piece is searched from the start of the script,
    // so its first occurrence must not lie before that of the piece listed ahead of it.
    std::size_t previous = 0;
    for (std::string_view piece : pieces_in_order) {
        const std::size_t at = bootstrap.find(piece);
        ASSERT_NE(at, std::string::npos) << piece;
        EXPECT_GE(at, previous) << piece;
        previous = at;
    }
    expect_no_placeholder(bootstrap);
}

// Builds twice from the same inputs, without and with the setting; the piece must be absent first
// and then present exactly once.
TEST_F(script_list_test, freeze_piece_only_with_the_setting) {
    EXPECT_EQ(build().at(3).source.find("Object.freeze(Object.prototype)"), std::string::npos);
    inputs.freeze_prototype = true;
    EXPECT_EQ(count(build().at(3).source, "Object.freeze(Object.prototype)"), 1U);
}

// The counterpart with the setting off, "http", is among the pieces of the bootstrap test.
TEST_F(script_list_test, https_scheme_setting_picks_the_protocol_scheme) {
    inputs.settings.https_scheme = true;
    EXPECT_NE(build().at(3).source.find("const protocolScheme = JSON.parse('\"https\"');"), std::string::npos);
}

// The first build gives the usual seven scripts; the setting adds an eighth at the end, after even
// the extra scripts. The system name set here must show up in it as a JSON value.
TEST_F(script_list_test, zoom_hotkeys_come_last_and_only_with_the_setting) {
    EXPECT_EQ(build().size(), 7U);
    inputs.settings.zoom_hotkeys = true;
    inputs.os_name = "macos";
    const auto list = build();
    ASSERT_EQ(list.size(), 8U);
    EXPECT_NE(list.back().source.find("const OS_NAME = JSON.parse('\"macos\"');"), std::string::npos);
    EXPECT_NE(list.back().source.find("plugin:webview|set_webview_zoom"), std::string::npos);
    expect_no_placeholder(list.back().source);
}

// Turns on all the optional pieces at once, so their placeholders are checked along with those of
// the scripts that are always there.
TEST_F(script_list_test, no_finished_script_keeps_a_placeholder) {
    inputs.settings = {.https_scheme = true, .zoom_hotkeys = true};
    inputs.freeze_prototype = true;
    for (const user_script& script : build()) expect_no_placeholder(script.source);
}

// A label and the JSON string it must become, with its surrounding quotes.
struct label_row {
    const char* name;
    std::string label;
    std::string json;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class metadata_label_test : public script_list_test, public testing::WithParamInterface<label_row> {};

TEST_P(metadata_label_test, labels_are_written_as_json_strings) {
    const std::string webview_label = "view-" + GetParam().label;
    inputs.window_label = GetParam().label;
    inputs.webview_label = webview_label;
    const std::string metadata = build().at(2).source;
    EXPECT_NE(metadata.find("currentWindow: { label: " + GetParam().json + " }"), std::string::npos) << metadata;
    // substr(1) drops the opening quote of the expected JSON so that the prefix can go in front:
    // for "main" the rest is main" and the whole reads "view-main".
    EXPECT_NE(metadata.find("currentWebview: { label: \"view-" + GetParam().json.substr(1) + " }"), std::string::npos)
        << metadata;
}

// The quote, the backslash and the line feed need escaping in JSON, while the apostrophe stays as
// it is.
INSTANTIATE_TEST_SUITE_P(rows, metadata_label_test,
                         testing::Values(label_row{"main", "main", R"("main")"},
                                         label_row{"quote", "a\"b", R"("a\"b")"},
                                         label_row{"backslash", "a\\b", R"("a\\b")"},
                                         label_row{"apostrophe_and_line_feed", "it's\n", R"("it's\n")"}),
                         ormel::test_support::row_name);

TEST_F(script_list_test, a_label_that_is_not_utf8_fails_the_list) {
    // The byte C3 opens a two-byte UTF-8 sequence, and "(" is not a valid second byte.
    inputs.webview_label = "\xC3(";
    // Calls the function directly, since build() would record the expected failure as one of the
    // test.
    EXPECT_FALSE(build_script_list(inputs).has_value());
}

// The byte FF never occurs in UTF-8, so the key cannot be written as a JSON string and the
// function must return an error.
TEST(invoke_initialization_script, a_key_that_is_not_utf8_is_an_error) {
    EXPECT_FALSE(invoke_initialization_script("\xFF", "linux").has_value());
}

}  // namespace
