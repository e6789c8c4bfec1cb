// The content type of a response: suffix table, then file signature, then fallbacks.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "manifest/asset_table.h"
#include "manifest/content_type.h"
#include "row_name.h"

namespace ormel::manifest {
namespace {

using bytes = std::vector<std::uint8_t>;
using ormel::test_support::row_name;

bytes of(std::string_view text) { return {text.begin(), text.end()}; }

bytes placeholder_page() { return asset_table().get("/index.html").value_or(bytes{}); }

bytes png_file() {
    std::ifstream in(std::string(ORMEL_ICONS_DIR) + "/32x32.png", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct type_row {
    const char* name;
    const char* path;
    bytes body;
    const char* type;
};

using ormel::test_support::PrintTo;

class ContentType : public testing::TestWithParam<type_row> {};

TEST_P(ContentType, FollowsTheRequestedPathThenTheBody) {
    EXPECT_EQ(content_type_for(GetParam().path, GetParam().body), GetParam().type);
}

const bytes gif =
    of("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;");
const bytes pdf = of("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
const bytes gzip = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
                    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Paths, ContentType,
    testing::Values(
        // The suffix table decides, whatever the body is.
        type_row{"index", "index.html", placeholder_page(), "text/html"},
        type_row{"css", "styles.css", placeholder_page(), "text/css"},
        type_row{"less", "a.less", placeholder_page(), "text/css"},
        type_row{"sass", "a.sass", placeholder_page(), "text/css"},
        type_row{"styl", "a.styl", placeholder_page(), "text/css"},
        type_row{"csv", "a.csv", placeholder_page(), "text/csv"},
        type_row{"js", "app.js", placeholder_page(), "text/javascript"},
        type_row{"mjs", "app.mjs", placeholder_page(), "text/javascript"},
        type_row{"json", "data.json", placeholder_page(), "application/json"},
        type_row{"jsonld", "data.jsonld", placeholder_page(), "application/ld+json"},
        type_row{"svg", "logo.svg", placeholder_page(), "image/svg+xml"},
        type_row{"txt", "notes.txt", placeholder_page(), "text/plain"},
        type_row{"capital_suffix", "STYLES.CSS", placeholder_page(), "text/css"},
        type_row{"last_dot_counts", "a.css.json", placeholder_page(), "application/json"},
        type_row{"suffix_beats_signature", "picture.css", png_file(), "text/css"},
        // Without a known suffix, the body's signature decides.
        type_row{"png_without_suffix", "picture", png_file(), "image/png"},
        type_row{"png_under_unknown_suffix", "picture.dat", png_file(), "image/png"},
        type_row{"png_beats_ico_fallback", "favicon.ico", png_file(), "image/png"},
        type_row{"gif", "anim", gif, "image/gif"}, type_row{"pdf", "paper.bin", pdf, "application/pdf"},
        type_row{"gzip", "archive.gz", gzip, "application/gzip"},
        // Neither: the fallbacks; text is never guessed from the body.
        type_row{"route", "some/route", placeholder_page(), "text/html"},
        type_row{"png_suffix_on_a_page", "image.png", placeholder_page(), "text/html"},
        type_row{"bin", "blob.bin", placeholder_page(), "application/octet-stream"},
        type_row{"ico", "favicon.ico", placeholder_page(), "image/vnd.microsoft.icon"},
        type_row{"mp4", "movie.mp4", placeholder_page(), "video/mp4"},
        type_row{"rtf", "letter.rtf", placeholder_page(), "application/rtf"},
        type_row{"capital_fallback_suffix", "BLOB.BIN", placeholder_page(), "application/octet-stream"},
        type_row{"plain_text_body", "readme", of("just some words\n"), "text/html"},
        type_row{"empty_body", "nothing.bin", bytes{}, "application/octet-stream"}),
    row_name);

TEST(ContentTypeFixtures, AreThere) {
    EXPECT_FALSE(png_file().empty()) << "cannot read " << ORMEL_ICONS_DIR << "/32x32.png";
    EXPECT_EQ(placeholder_page().size(), 641u);
}

TEST(PathSuffix, IsWhatFollowsTheLastDotLowered) {
    EXPECT_EQ(path_suffix("Styles.CSS"), "css");
    EXPECT_EQ(path_suffix("some/route"), "some/route");
    EXPECT_EQ(path_suffix("a.b/c"), "b/c");
    EXPECT_EQ(path_suffix("trailing."), "");
    EXPECT_EQ(path_suffix("\xC3\x89t\xC3\xA9.HTML"), "html");
}

TEST(ContentTypeBySignature, WorksFromManyThreadsAtOnce) {
    const bytes png = png_file();
    std::vector<std::thread> threads;
    std::atomic<int> right = 0;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 20; ++n) {
                if (content_type_by_signature(png) == "image/png") ++right;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right.load(), 160);
}

}  // namespace
}  // namespace ormel::manifest
