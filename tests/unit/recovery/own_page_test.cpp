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

struct offline_case {
    const char* name;
    load_failure cause;
    const char* title;
    // True when the page is expected to say it will retry unaided; the certificate row is the
    // exception.
    bool retries_by_itself;
};

class offline_pages : public testing::TestWithParam<offline_case> {};

TEST_P(offline_pages, name_the_cause_and_the_address_and_offer_retry) {
    const std::string page = recovery::offline_page(GetParam().cause, "https://app.example.test/plan?week=3");
    // Matching the tags along with the title proves that it is the entire heading; the page is
    // printed on failure.
    EXPECT_NE(page.find(std::string("<h1>") + GetParam().title + "</h1>"), std::string::npos) << page;
    // The closing tag right after the address shows that the query string was kept and nothing was
    // appended.
    EXPECT_NE(page.find(">https://app.example.test/plan?week=3</p>"), std::string::npos);
    EXPECT_NE(page.find(">Réessayer</button>"), std::string::npos);
    EXPECT_EQ(page.find("__OWN_PAGE_"), std::string::npos) << "a placeholder is left";
    // Compares presence with the flag, so the phrase must be there for the retrying causes and
    // absent for the certificate one.
    EXPECT_EQ(page.find("de lui-même") != std::string::npos, GetParam().retries_by_itself);
}

INSTANTIATE_TEST_SUITE_P(
    causes, offline_pages,
    testing::Values(offline_case{"no_network", load_failure::no_network, "Pas de connexion au réseau", true},
                    offline_case{"host_not_found", load_failure::host_not_found, "Serveur introuvable", true},
                    offline_case{"no_answer", load_failure::no_answer, "Le serveur ne répond pas", true},
                    offline_case{"certificate", load_failure::certificate, "Problème de certificat", false}),
    row_name);

TEST(own_page, a_certificate_problem_offers_no_way_to_continue) {
    const std::string page = recovery::offline_page(load_failure::certificate, "https://app.example.test/");
    // The search is case-sensitive, so both spellings of each verb are listed.
    for (const char* word : {"continuer", "Continuer", "ignorer", "Ignorer", "accepter", "Accepter"}) {
        EXPECT_EQ(page.find(word), std::string::npos) << word;
    }
}

TEST(own_page, the_stopped_page_says_so_and_offers_reload) {
    const std::string page = recovery::stopped_page("https://app.example.test/");
    EXPECT_NE(page.find("<h1>La page a cessé de fonctionner</h1>"), std::string::npos);
    EXPECT_NE(page.find(">Recharger</button>"), std::string::npos);
    // The address is also carried in an attribute, which is why quotes in it matter in the next
    // test.
    EXPECT_NE(page.find("data-address=\"https://app.example.test/\""), std::string::npos);
}

// The input tries to close the attribute with a quote and a bracket, then adds a script, an
// apostrophe, an ampersand and a tag.
TEST(own_page, an_address_cannot_become_markup_or_script) {
    const std::string page =
        recovery::stopped_page("https://app.example.test/\"><script>alert(1)</script>'&x=<b>");
    // Looks for the tag together with alert, so a script element belonging to the page itself
    // would not trip it.
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // Each special character is escaped exactly once. Replacing ampersands after the quotes would
    // turn &quot; into &amp;quot; and fail here. The final quote shows that the attribute ends
    // where the address does.
    EXPECT_NE(page.find("data-address=\"https://app.example.test/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"
                        "&#39;&amp;x=&lt;b&gt;\""),
              std::string::npos);
}

// These words are English, unlike the French text shown on the pages.
TEST(own_page, causes_have_plain_log_words) {
    EXPECT_EQ(recovery::cause_text(load_failure::no_answer), "the server does not answer");
    EXPECT_EQ(recovery::cause_text(load_failure::host_not_found), "the server cannot be found");
    EXPECT_EQ(recovery::cause_text(load_failure::no_network), "no network");
    EXPECT_EQ(recovery::cause_text(load_failure::certificate), "a certificate problem");
}

}  // namespace
