// The placeholder page as the program serves it: size, encoding and structure.

#include <gtest/gtest.h>

#include <string>

#include "manifest/asset_table.h"
#include "url/utf8.h"

namespace ormel::manifest {
namespace {

std::string page() {
    const auto bytes = asset_table().get("/index.html");
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(PlaceholderPage, Is641BytesOfValidUtf8) {
    const std::string text = page();
    EXPECT_EQ(text.size(), 641u);
    EXPECT_TRUE(url::is_valid_utf8(text));
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF")) << "no byte order mark";
}

// Each row is a piece of the page that must appear, in this order.
TEST(PlaceholderPage, HasTheStructureInOrder) {
    const std::string text = page();
    const char* pieces[] = {
        "<!DOCTYPE html>",
        "<html lang=\"fr\">",
        "<head>",
        "<meta charset=\"utf-8\">",
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">",
        "<title>Ormel</title>",
        "<style>",
        "html,body{height:100%;margin:0;background:#0b0f16;color:#eef2f8;"
        "font:16px/1.5 system-ui,-apple-system,\"Segoe UI\",sans-serif}",
        "main{min-height:100%;display:flex;align-items:center;justify-content:center;text-align:center;"
        "padding:24px}",
        "</style>",
        "</head>",
        "<body>",
        "<!--",
        "-->",
        "<main><p>Ormel Coaching</p></main>",
        "</body>",
        "</html>",
    };
    std::size_t at = 0;
    for (const char* piece : pieces) {
        const auto found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << piece;
        at = found + std::string_view(piece).size();
    }
}

TEST(PlaceholderPage, CarriesTheFrenchCommentAndNothingActive) {
    const std::string text = page();
    const auto open = text.find("<!--");
    const auto close = text.find("-->");
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    const std::string comment = text.substr(open, close - open);
    for (const char* words : {"dossier frontend", "application distante", "fenêtre", "affichée"}) {
        EXPECT_NE(comment.find(words), std::string::npos) << words;
    }
    for (const char* tag : {"<script", "<link", "<img", "<a "}) {
        EXPECT_EQ(text.find(tag), std::string::npos) << tag;
    }
    // One style element with two rules, one main with one paragraph.
    EXPECT_EQ(text.find("<style", text.find("<style") + 1), std::string::npos);
    EXPECT_EQ(text.find("<p>", text.find("<p>") + 1), std::string::npos);
}

}  // namespace
}  // namespace ormel::manifest
