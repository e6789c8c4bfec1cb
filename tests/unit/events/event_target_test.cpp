// Event targets read from a page's JSON, with the reader's message for those that are not, and
// written back as the compact object pages keep.
#include <gtest/gtest.h>

#include <string>

#include "bridge/event_target.h"
#include "bridge/json_text.h"
#include "bridge/json_validation.h"
#include "row_name.h"

namespace {

using namespace ormel::bridge;

// An empty written text is what marks a row as a refusal, so a row that should be accepted must
// give its output; message is compared only for refusals.
struct read_row {
    const char* name;
    const char* json;
    std::string written;       ///< the target written back, or empty when it is refused
    std::string message = {};  ///< the reader's message when refused
};

class event_target_read_test : public testing::TestWithParam<read_row> {};

TEST_P(event_target_read_test, reads_or_names_the_fault) {
    // The target as the member of a call's arguments that it always is.
    const std::string call = padded_copy(std::string(R"({"target":)") + GetParam().json + "}");
    // A row whose JSON does not parse stops here, which keeps a mistake in the table apart from a
    // refusal by the target reader.
    const auto arguments = read_json_object(call);
    ASSERT_TRUE(arguments.has_value()) << arguments.error().text;
    // The wrapper object has target as its first member, so index 0 is the row's own JSON.
    const auto read = read_event_target(arguments->members.at(0));
    if (GetParam().written.empty()) {
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().description, GetParam().message);
    } else {
        ASSERT_TRUE(read.has_value()) << read.error().description;
        // Comparing the written text checks reading and writing together, including member order:
        // the any_label row gives label first and gets kind first back.
        EXPECT_EQ(json_text(target_json(*read)), GetParam().written);
    }
}

// A label is required for the labelled kinds but may be empty, as the webview_window row shows. A
// null label is reported as a wrong type, not as a missing field. Kinds are case-sensitive, so
// "any" is refused although "Any" is valid. What a target does not use is dropped on the way
// through: the label of an Any target and unknown members such as x do not come back.
INSTANTIATE_TEST_SUITE_P(
    rows, event_target_read_test,
    testing::Values(
        read_row{"any", R"({"kind":"Any"})", R"({"kind":"Any"})"},
        read_row{"any_drops_a_label", R"({"kind":"Any","label":"main"})", R"({"kind":"Any"})"},
        read_row{"app", R"({"kind":"App"})", R"({"kind":"App"})"},
        read_row{"any_label", R"({"label":"main","kind":"AnyLabel"})", R"({"kind":"AnyLabel","label":"main"})"},
        read_row{"window", R"({"kind":"Window","label":"main"})", R"({"kind":"Window","label":"main"})"},
        read_row{"webview", R"({"kind":"Webview","label":"w"})", R"({"kind":"Webview","label":"w"})"},
        read_row{"webview_window_other_members_ignored", R"({"kind":"WebviewWindow","label":"","x":1})",
                 R"({"kind":"WebviewWindow","label":""})"},
        read_row{"label_with_quotes", R"({"kind":"Window","label":"a\"'b"})", R"({"kind":"Window","label":"a\"'b"})"},
        read_row{"not_an_object", R"("Any")", "", "invalid type: string, expected an event target object"},
        read_row{"no_kind", R"({"label":"main"})", "", "missing field `kind`"},
        read_row{"kind_not_a_string", R"({"kind":3})", "", "invalid type: number, expected a string in field `kind`"},
        read_row{"unknown_kind", R"({"kind":"any"})", "",
                 "unknown variant `any`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
                 "`WebviewWindow`"},
        read_row{"labelled_kind_without_label", R"({"kind":"Window"})", "", "missing field `label`"},
        read_row{"label_not_a_string", R"({"kind":"AnyLabel","label":null})", "",
                 "invalid type: null, expected a string in field `label`"}),
    ormel::test_support::row_name);

}  // namespace
