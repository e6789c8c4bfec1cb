// The program's own pages: the words for each case, the address, and nothing of the address
// that could become markup.

#include <gtest/gtest.h>

#include <string>

#include "recovery/own_page.h"
#include "row_name.h"

namespace {

using ormel::recovery::load_failure;
using ormel::test_support::row_name;
namespace recovery = ormel::recovery;

// The title is the exact text of the page's heading. retries_by_itself says whether the page tells
// the user that the address is tried again without their doing.
struct offline_case {
    const char* name;
    load_failure cause;
    const char* title;
    bool retries_by_itself;
};

class offline_pages : public testing::TestWithParam<offline_case> {};

TEST_P(offline_pages, name_the_cause_and_the_address_and_offer_retry) {
    const std::string page = recovery::offline_page(GetParam().cause, "https://app.example.test/plan?week=3");
    // The tags are part of the search, so the title must be the whole heading and not just appear
    // somewhere in the text. A failure prints the page.
    EXPECT_NE(page.find(std::string("<h1>") + GetParam().title + "</h1>"), std::string::npos) << page;
    EXPECT_NE(page.find(">https://app.example.test/plan?week=3</p>"), std::string::npos);
    EXPECT_NE(page.find(">Retry</button>"), std::string::npos);
    EXPECT_EQ(page.find("__OWN_PAGE_"), std::string::npos) << "a placeholder is left";
    // Compares two truths, so the sentence must be missing where no automatic retry is expected,
    // as for a certificate problem, and not merely present elsewhere.
    EXPECT_EQ(page.find("tried again by itself") != std::string::npos, GetParam().retries_by_itself);
}

// The style rule of the class of the element whose text starts at `at`; empty when it has none.
std::string rule_of_element_at(const std::string& page, std::size_t at) {
    // `at` is the first character of the text, so the nearest '<' before it opens the element that
    // holds the text.
    const std::size_t tag = page.rfind('<', at);
    const std::size_t open = page.find("class=\"", tag);
    // A class attribute found beyond `at` belongs to a later element, which means this one has no
    // class.
    if (tag == std::string::npos || open == std::string::npos || open > at) return {};
    // Seven is the length of class=" and leads to the first character of the name. Everything up
    // to the closing quote is taken as one name, so the element should carry a single class.
    const std::size_t name = open + 7;
    std::string selector(1, '.');
    selector += page.substr(name, page.find('"', name) - name);
    // The brace directly after the name keeps .note from matching .notes, and it requires a style
    // sheet that writes no space before the brace.
    selector += '{';
    const std::size_t rule = page.find(selector);
    if (rule == std::string::npos) return {};
    return page.substr(rule, page.find('}', rule) - rule + 1);
}

// An address may break anywhere, words may not: a note cut inside a word reads as two.
TEST_P(offline_pages, break_the_address_anywhere_and_the_words_between_words) {
    const std::string page = recovery::offline_page(GetParam().cause, "https://app.example.test/");
    // The match starts at the '>' that ends the opening tag. Adding one gives the start of the
    // text, which is the position rule_of_element_at expects.
    const std::size_t address = page.find(">https://app.example.test/</p>") + 1;
    EXPECT_NE(rule_of_element_at(page, address).find("break-all"), std::string::npos);
    for (const char* breaking : {"break-all", "anywhere"}) {
        for (const char* words : {"The ", "This ", "If the"}) {
            const std::size_t at = page.find(std::string(">") + words);
            // The wording differs from cause to cause, so a beginning that this page does not use
            // is skipped and not counted as a failure.
            if (at == std::string::npos) continue;
            EXPECT_EQ(rule_of_element_at(page, at + 1).find(breaking), std::string::npos) << words;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    causes, offline_pages,
    testing::Values(offline_case{"no_network", load_failure::no_network, "No Network Connection", true},
                    offline_case{"host_not_found", load_failure::host_not_found, "Server Not Found", true},
                    offline_case{"no_answer", load_failure::no_answer, "The Server Is Not Answering", true},
                    offline_case{"certificate", load_failure::certificate, "Certificate Problem", false}),
    row_name);

TEST(own_page, a_certificate_problem_offers_no_way_to_continue) {
    const std::string page = recovery::offline_page(load_failure::certificate, "https://app.example.test/");
    // The search is case-sensitive and also matches inside longer words, so "accepting" or
    // "continued" anywhere in the page, style sheet included, would fail the test as well.
    for (const char* word : {"continue", "Continue", "ignore", "Ignore", "accept", "Accept"}) {
        EXPECT_EQ(page.find(word), std::string::npos) << word;
    }
}

TEST(own_page, the_stopped_page_says_so_and_offers_reload) {
    const std::string page = recovery::stopped_page("https://app.example.test/");
    EXPECT_NE(page.find("<h1>The Page Stopped Working</h1>"), std::string::npos);
    EXPECT_NE(page.find(">Reload</button>"), std::string::npos);
    EXPECT_NE(page.find("data-address=\"https://app.example.test/\""), std::string::npos);
}

// Every word and the page's language go through the translation, escaped like the address; the
// address itself is never translated.
TEST(own_page, words_and_language_come_from_the_translation) {
    // Stands in for a real translation. It answers "en" with "fr" and wraps any other text, so
    // "Retry" comes back as «Retry<>». The added <> shows whether translated words are escaped.
    const auto translate = [](std::string_view source) {
        return source == "en" ? std::string("fr") : "«" + std::string(source) + "<>»";
    };
    for (const std::string& page : {recovery::offline_page(load_failure::no_answer, "https://a.test/", translate),
                                    recovery::stopped_page("https://a.test/", translate)}) {
        EXPECT_NE(page.find("<html lang=\"fr\">"), std::string::npos);
        EXPECT_NE(page.find("<h1>«The "), std::string::npos) << page;
        // The wrapped button label must end in the escaped form of <>, which proves that the
        // escaping happens after the translation.
        EXPECT_NE(page.find("&lt;&gt;»</button>"), std::string::npos) << page;
        // No « before the address: it did not pass through the translation.
        EXPECT_NE(page.find(">https://a.test/</p>"), std::string::npos);
    }
    // Called without a translation, the page keeps its source language.
    EXPECT_NE(recovery::offline_page(load_failure::no_answer, "https://a.test/").find("<html lang=\"en\">"),
              std::string::npos);
}

TEST(own_page, an_address_cannot_become_markup_or_script) {
    // The address carries all five characters that matter in markup: the double quote, both angle
    // brackets, the apostrophe and the ampersand. Its quote would end the data-address attribute
    // if it were copied as it is.
    const std::string page = recovery::stopped_page("https://app.example.test/\"><script>alert(1)</script>'&x=<b>");
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("data-address=\"https://app.example.test/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"
                        "&#39;&amp;x=&lt;b&gt;\""),
              std::string::npos);
}

// The address is the page's to choose: one that names a slot of the page keeps its words, and
// the slot after it is not filled into it.
TEST(own_page, an_address_that_names_a_slot_stays_as_written) {
    // Names the button slot and then the note slot. If slots were filled one after another over
    // the whole page, the button's label would land inside the address already put in.
    const std::string address = "https://a.test/__OWN_PAGE_button____OWN_PAGE_note__";
    for (const std::string& page :
         {recovery::stopped_page(address), recovery::offline_page(load_failure::no_answer, address)}) {
        EXPECT_NE(page.find("data-address=\"" + address + "\""), std::string::npos) << page;
    }
}

TEST(own_page, causes_have_plain_log_words) {
    EXPECT_EQ(recovery::cause_text(load_failure::no_answer), "the server does not answer");
    EXPECT_EQ(recovery::cause_text(load_failure::host_not_found), "the server cannot be found");
    EXPECT_EQ(recovery::cause_text(load_failure::no_network), "no network");
    EXPECT_EQ(recovery::cause_text(load_failure::certificate), "a certificate problem");
}

}  // namespace
