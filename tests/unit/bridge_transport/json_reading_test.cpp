// Page JSON checked and read without being built: the depth limit at its edge and far past it,
// numbers the fast reader does not hold, and members read as the text holds them.
#include <gtest/gtest.h>

#include <string>

#include "bridge/json_object.h"
#include "bridge/json_validation.h"
#include "row_name.h"

namespace ormel::bridge {
namespace {

// Builds `depth` copies of `open`, a single 0, then as many copies of `close`. nested(2) is
// "[[0]]", so with one-character brackets the length is twice the depth plus one. Passing a longer
// `open` such as "[18446744073709551616," puts a value in front of each inner level without
// changing the depth.
std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += "0";
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

struct check_row {
    const char* name;
    std::string text;
    std::optional<json_fault_kind> fault;  ///< none: the text is JSON within the limit
};

class json_check_test : public testing::TestWithParam<check_row> {};

TEST_P(json_check_test, accepts_json_within_the_limit_and_names_the_fault_otherwise) {
    const std::string text = padded_copy(GetParam().text);
    const auto checked = check_json(text);
    // A row with no fault must be accepted, and a row with a fault refused. The message asks
    // `checked` first because error() may only be called on a result that holds an error.
    ASSERT_EQ(checked.has_value(), !GetParam().fault.has_value()) << (checked ? "" : checked.error().text);
    if (!checked) {
        // The depth fault has a fixed text that can be compared whole. For a syntax fault only the
        // kind is pinned, and that some text comes with it.
        EXPECT_EQ(checked.error().kind, *GetParam().fault);
        if (*GetParam().fault == json_fault_kind::too_deep) {
            EXPECT_EQ(checked.error().text, too_deep_text());
        }
        EXPECT_FALSE(checked.error().text.empty());
    }
}

// The depth rows sit on both sides of max_json_depth, with arrays and with objects.
// 18446744073709551616 is 2^64, one more than 64 unsigned bits hold. Alone it must pass, but it
// must not hide a second fault in the same text: nested one level too far it is still too_deep,
// and before a stray comma it is still a syntax fault.
INSTANTIATE_TEST_SUITE_P(
    rows, json_check_test,
    testing::Values(check_row{"scalar", "1.5", {}}, check_row{"object", R"({"a":[1,"é",null,true]})", {}},
                    check_row{"arrays_at_the_limit", nested(max_json_depth), {}},
                    check_row{"objects_at_the_limit", nested(max_json_depth, R"({"a":)", "}"), {}},
                    check_row{"one_past_the_limit", nested(max_json_depth + 1), json_fault_kind::too_deep},
                    check_row{"a_million_deep", nested(1000000), json_fault_kind::too_deep},
                    // Unbalanced, which the reader sees before it counts the depth.
                    check_row{"only_openings", std::string(1000000, '['), json_fault_kind::syntax},
                    // A page's script writes every number up to 10^21 as an integer.
                    check_row{"integer_past_64_bits", "[18446744073709551616, 1e21]", {}},
                    check_row{"integer_past_64_bits_too_deep",
                              nested(max_json_depth + 1, "[18446744073709551616,", "]"), json_fault_kind::too_deep},
                    check_row{"integer_past_64_bits_in_bad_json", "[18446744073709551616,]", json_fault_kind::syntax},
                    check_row{"unclosed", R"({"a":)", json_fault_kind::syntax},
                    check_row{"two_values", "1 2", json_fault_kind::syntax},
                    check_row{"bad_utf8", "\"\xff\"", json_fault_kind::syntax},
                    check_row{"empty", "", json_fault_kind::syntax}),
    test_support::row_name);

TEST(json_object, reads_each_member_as_the_text_holds_it) {
    // The deep member stands in the middle on purpose: "o" and the second "n" are found only if
    // the reader gets past 200000 levels to what follows them.
    const std::string text =
        padded_copy(R"({ "s" : "a\"\u00e9" , "n":-7, "u":4294967296, "f":1.5, "big":18446744073709551616,)"
                    R"( "b":true, "z":null, "deep":)" +
                    nested(200000) + R"(, "o":{"x":[1, 2]} , "n":8})");
    const auto read = read_json_object(text);
    ASSERT_TRUE(read.has_value()) << read.error().text;
    EXPECT_EQ(read->find("s")->string, "a\"\xc3\xa9");
    EXPECT_EQ(read->find("s")->text, R"("a\"\u00e9")");
    EXPECT_EQ(read->find("n")->unsigned_value, 8U) << "of two members of one name, the last";
    // 4294967296 is 2^32, so a value cut to 32 bits would read as 0 here.
    EXPECT_EQ(read->find("u")->unsigned_value, 4294967296U);
    EXPECT_FALSE(read->find("f")->integer);
    EXPECT_EQ(read->find("f")->text, "1.5");
    EXPECT_EQ(read->find("big")->kind, json_kind::number);
    // 2^64 is still a number, but no unsigned 64-bit value can hold it, so the field stays empty
    // instead of wrapping round.
    EXPECT_FALSE(read->find("big")->unsigned_value.has_value());
    EXPECT_TRUE(read->find("b")->boolean);
    EXPECT_EQ(read->find("z")->kind, json_kind::null);
    // 200000 opening brackets, the 0 and 200000 closing ones.
    EXPECT_EQ(read->find("deep")->text.size(), 400001U) << "skipped, not built";
    // The space inside the array is kept, and the one between the closing brace and the next comma
    // is not part of the member.
    EXPECT_EQ(read->find("o")->text, R"({"x":[1, 2]})");
    EXPECT_EQ(read->find("missing"), nullptr);

    const std::string array = padded_copy("[1]");
    // "[1]" is well-formed JSON, so the refusal has to say that the value is no object;
    // not_an_object carries that.
    ASSERT_FALSE(read_json_object(array).has_value());
    EXPECT_TRUE(read_json_object(array).error().not_an_object);
}

}  // namespace
}  // namespace ormel::bridge
