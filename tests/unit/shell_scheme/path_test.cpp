// From a `shell` scheme address to the requested path, and from that path to asset keys.

#include <gtest/gtest.h>

#include <string>

#include "manifest/shell_scheme_path.h"
#include "row_name.h"

namespace ormel::manifest {
namespace {

using ormel::test_support::row_name;

struct path_row {
    const char* name;
    const char* address;
    std::string path;
};

using ormel::test_support::PrintTo;

class RequestedPath : public testing::TestWithParam<path_row> {};

TEST_P(RequestedPath, IsDerivedFromTheAddress) {
    EXPECT_EQ(derive_requested_path(GetParam().address), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RequestedPath,
    testing::Values(path_row{"no_path", "shell://localhost", "index.html"},
                    path_row{"root", "shell://localhost/", "index.html"},
                    path_row{"index", "shell://localhost/index.html", "index.html"},
                    path_row{"query_and_fragment", "shell://localhost/index.html?x=1#top", "index.html"},
                    path_row{"fragment_before_query", "shell://localhost/a#b?c", "a"},
                    path_row{"only_a_query", "shell://localhost?x=/y", "index.html"},
                    path_row{"percent_encoded_letter", "shell://localhost/%69ndex.html", "index.html"},
                    path_row{"route", "shell://localhost/some/route", "some/route"},
                    path_row{"route_with_trailing_slash", "shell://localhost/some/route/", "some/route"},
                    path_row{"only_one_trailing_slash_dropped", "shell://localhost/a//", "a/"},
                    path_row{"only_one_leading_slash_dropped", "shell://localhost//a", "/a"},
                    path_row{"stylesheet", "shell://localhost/styles.css", "styles.css"},
                    path_row{"other_host", "shell://other/x", "index.html"},
                    path_row{"other_scheme", "https://localhost/x", "index.html"},
                    path_row{"empty_address", "", "index.html"},
                    path_row{"encoded_slash", "shell://localhost/a%2Fb", "a/b"},
                    path_row{"encoded_question_mark_is_kept", "shell://localhost/a%3Fb", "a?b"},
                    path_row{"lower_and_upper_hex", "shell://localhost/%c3%A9t%C3%a9", "\xC3\xA9t\xC3\xA9"},
                    path_row{"lone_percent", "shell://localhost/100%", "100%"},
                    path_row{"percent_with_one_digit", "shell://localhost/%4", "%4"},
                    path_row{"percent_with_non_hex", "shell://localhost/%zz%4g", "%zz%4g"},
                    path_row{"invalid_utf8_becomes_replacement", "shell://localhost/%FF.html", "\xEF\xBF\xBD.html"},
                    path_row{"truncated_sequence_becomes_replacement", "shell://localhost/%C3", "\xEF\xBF\xBD"},
                    path_row{"surrogate_bytes_become_replacements", "shell://localhost/%ED%A0%80",
                             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    path_row{"decoded_slash_then_leading_slash_dropped", "shell://localhost/%2Fx", "/x"},
                    path_row{"encoded_nul", "shell://localhost/a%00b", std::string("a\0b", 3)}),
    row_name);

TEST(AssetKeyCandidates, AreThePathItsPageItsFolderIndexAndTheIndex) {
    using keys = std::array<std::string, 4>;
    EXPECT_EQ(asset_key_candidates("docs"), (keys{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
    EXPECT_EQ(asset_key_candidates("/docs"), (keys{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
    EXPECT_EQ(asset_key_candidates("index.html"),
              (keys{"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}));
}

}  // namespace
}  // namespace ormel::manifest
