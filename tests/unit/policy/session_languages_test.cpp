/*
 * Checks how language settings from the environment become two matching lists: dictionary names
 * with an underscore, such as fr_FR, and tags with a hyphen, such as fr-FR. Each row supplies its
 * own environment as a map, which the test hands over through a lookup callback, so the settings
 * of the machine running the test do not affect a row. Both lists are then compared whole, so
 * order, repeats and length all count.
 */
#include "policy/session_languages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "row_name.h"

namespace {

using ormel::test_support::PrintTo;
using ormel::test_support::row_name;

// A variable left out of the map is unset, while one mapped to an empty string is set but empty.
// The two lists give the same languages in the same order.
struct languages_case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<std::string> dictionaries;
    std::vector<std::string> tags;
};

class session_languages : public testing::TestWithParam<languages_case> {};

TEST_P(session_languages, follow_gettexts_order) {
    const auto& c = GetParam();
    // Hands on an empty value as it is instead of turning it into nullopt. The code under test
    // must itself pass over the empty LC_ALL of one row and go on to LC_MESSAGES.
    const auto read = [&c](std::string_view name) -> std::optional<std::string> {
        const auto it = c.environment.find(std::string(name));
        if (it == c.environment.end()) return std::nullopt;
        return it->second;
    };
    const auto languages = ormel::policy::session_languages_from(read);
    EXPECT_EQ(languages.dictionaries, c.dictionaries);
    EXPECT_EQ(languages.tags, c.tags);
}

using env = std::map<std::string, std::string>;
using names = std::vector<std::string>;

// With LANGUAGE fr_FR:fr::en_GB and LANG en_US.UTF-8, the empty entry between the colons vanishes
// and the locale goes last, giving four names. LANGUAGE counts only beside a locale that is set
// and is not C: alone, or with LANG=C, the result is en_US. Dropping .ISO-8859-15 and @euro makes
// three entries equal, and one remains. The list of ten two-letter names stops after hh, so the
// locale fr_FR no longer fits in.
INSTANTIATE_TEST_SUITE_P(
    cases, session_languages,
    testing::Values(
        languages_case{"nothing_set_is_english", {}, {"en_US"}, {"en-US"}},
        languages_case{"lang_alone", env{{"LANG", "fr_FR.UTF-8"}}, {"fr_FR"}, {"fr-FR"}},
        languages_case{"lc_all_before_lc_messages_before_lang",
                       env{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US"}},
                       {"de_DE"},
                       {"de-DE"}},
        languages_case{
            "empty_lc_all_is_unset", env{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_CA.utf8"}}, {"fr_CA"}, {"fr-CA"}},
        languages_case{"language_list_first_then_the_locale",
                       env{{"LANGUAGE", "fr_FR:fr::en_GB"}, {"LANG", "en_US.UTF-8"}},
                       {"fr_FR", "fr", "en_GB", "en_US"},
                       {"fr-FR", "fr", "en-GB", "en-US"}},
        languages_case{
            "c_locale_ignores_the_language_list", env{{"LANGUAGE", "fr"}, {"LANG", "C"}}, {"en_US"}, {"en-US"}},
        languages_case{"posix_and_c_utf8_are_english", env{{"LC_ALL", "C.UTF-8"}}, {"en_US"}, {"en-US"}},
        languages_case{"language_list_without_a_locale_is_not_read", env{{"LANGUAGE", "fr"}}, {"en_US"}, {"en-US"}},
        languages_case{"codeset_and_modifier_dropped_repeats_once",
                       env{{"LANGUAGE", "fr_FR@euro:fr_FR"}, {"LANG", "fr_FR.ISO-8859-15@euro"}},
                       {"fr_FR"},
                       {"fr-FR"}},
        languages_case{"case_made_conventional_and_numeric_regions",
                       env{{"LANGUAGE", "FR_be:es_419"}, {"LANG", "fr_FR"}},
                       {"fr_BE", "es_419", "fr_FR"},
                       {"fr-BE", "es-419", "fr-FR"}},
        languages_case{"what_is_no_language_name_is_left_out",
                       env{{"LANGUAGE", "../fr:fr-FR:f:frenchy:fr_FRA:fr_F1:de"}, {"LANG", "x"}},
                       {"de"},
                       {"de"}},
        languages_case{"nothing_usable_is_english", env{{"LANG", "klingon"}}, {"en_US"}, {"en-US"}},
        languages_case{"an_overlong_value_is_not_read",
                       env{{"LANGUAGE", std::string(2000, 'a')}, {"LANG", "it_IT"}},
                       {"it_IT"},
                       {"it-IT"}},
        languages_case{"at_most_eight",
                       env{{"LANGUAGE", "aa:bb:cc:dd:ee:ff:gg:hh:ii:jj"}, {"LANG", "fr_FR"}},
                       {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh"},
                       {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh"}}),
    row_name);

}  // namespace
