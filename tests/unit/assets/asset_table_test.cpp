// The embedded asset table and its Brotli reader.

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "manifest/asset_table.h"
#include "row_name.h"

namespace ormel::manifest {
namespace {

using bytes = std::vector<std::uint8_t>;
using ormel::test_support::row_name;

bytes compress(const bytes& input) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size()) + 64;
    bytes output(size);
    EXPECT_EQ(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                                    input.data(), &size, output.data()),
              BROTLI_TRUE);
    output.resize(size);
    return output;
}

bytes of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(EmbeddedAssets, HoldExactlyThePlaceholderPage) {
    const asset_table table;
    ASSERT_EQ(table.entries().size(), 1u);
    EXPECT_EQ(table.entries()[0].key, "/index.html");
    const auto page = table.get("/index.html");
    ASSERT_TRUE(page.has_value()) << page.error().message;
    EXPECT_EQ(page->size(), 641u);
    EXPECT_LT(table.entries()[0].compressed.size(), page->size());
    RecordProperty("compressed_bytes", static_cast<int>(table.entries()[0].compressed.size()));
    std::cout << "/index.html: " << page->size() << " bytes, " << table.entries()[0].compressed.size()
              << " compressed\n";
    EXPECT_TRUE(table.csp_hashes("/index.html").empty());
}

// Compares the embedded copy with the source file read at test time, so a page edited without
// rebuilding the table fails here. Binary mode keeps the bytes as they are on disk.
TEST(EmbeddedAssets, MatchTheFrontendFolderAsItIsNow) {
    std::ifstream in(std::string(ORMEL_UI_DIR) + "/index.html", std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << ORMEL_UI_DIR << "/index.html";
    const bytes source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto page = asset_table().get("/index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, source);
}

TEST(EmbeddedAssets, EveryGetDecompressesIntoANewBuffer) {
    const asset_table table;
    auto first = table.get("/index.html");
    ASSERT_TRUE(first.has_value());
    (*first)[0] = 'X';
    const auto second = table.get("/index.html");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ((*second)[0], '<');
}

TEST(AssetTable, FindsKeysByExactBytesOnly) {
    const asset_table table;
    EXPECT_NE(table.find("/index.html"), nullptr);
    // Near misses: no leading slash, a cut name, other letter case, a trailing slash, an empty key
    // and the bare root. None is normalised or falls back to the index page.
    for (const auto* key : {"index.html", "/index.htm", "/INDEX.HTML", "/index.html/", "", "/"}) {
        EXPECT_EQ(table.find(key), nullptr) << key;
    }
    const auto missing = table.get("/missing.css");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().type, asset_error::kind::not_found);
    EXPECT_EQ(missing.error().message, "asset not found: /missing.css");
}

// The input order b, a, b must come out as a, b. The two /b.txt bodies differ, so reading back "b"
// rather than "again" shows which one was kept.
TEST(AssetTable, SortsGivenEntriesAndKeepsTheFirstOfADuplicateKey) {
    const bytes b = compress(of("b")), a = compress(of("a")), again = compress(of("again"));
    const asset_entry entries[] = {{"/b.txt", b}, {"/a.txt", a}, {"/b.txt", again}};
    const asset_table table(entries);
    ASSERT_EQ(table.entries().size(), 2u);
    EXPECT_EQ(table.entries()[0].key, "/a.txt");
    EXPECT_EQ(table.entries()[1].key, "/b.txt");
    EXPECT_EQ(table.get("/b.txt").value(), of("b"));
    EXPECT_EQ(table.get("/a.txt").value(), of("a"));
}

TEST(AssetTable, ACorruptEntryIsAnErrorNotAPartialBody) {
    const bytes good = compress(of("a body long enough to be cut in the middle of its stream"));
    // Half of a valid stream starts decoding normally and then runs out of input, so the failure
    // comes only after the reader has begun. The error must name the key so that the bad asset can
    // be found.
    const bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const asset_entry entries[] = {{"/cut.html", cut}};
    const auto body = asset_table(entries).get("/cut.html");
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error().type, asset_error::kind::corrupt);
    EXPECT_NE(body.error().message.find("/cut.html"), std::string::npos);
}

struct broken_row {
    const char* name;
    bytes data;
};

using ormel::test_support::PrintTo;

class BrokenBrotli : public testing::TestWithParam<broken_row> {};

TEST_P(BrokenBrotli, IsRefused) {
    const auto result = brotli_decompress(GetParam().data);
    EXPECT_FALSE(result.has_value());
}

// The stream itself is complete, so the decoder reports success with one byte left over. The
// reader has to check for unread input to refuse it.
bytes with_trailing_byte() {
    bytes data = compress(of("complete"));
    data.push_back(0);
    return data;
}

// Dropping the last three bytes leaves the decoder still asking for input when there is none.
bytes truncated() {
    const bytes data = compress(of("truncated stream of a few words, truncated stream of a few words"));
    return bytes(data.begin(), data.end() - 3);
}

// The "empty" row has no bytes at all, which is not a valid stream. An empty body is different: it
// compresses to a short stream that does decode, as the last check in this file shows.
INSTANTIATE_TEST_SUITE_P(Streams, BrokenBrotli,
                         testing::Values(broken_row{"empty", {}}, broken_row{"garbage", {0xff, 0xff, 0xff, 0xff}},
                                         broken_row{"truncated", truncated()},
                                         broken_row{"trailing_bytes", with_trailing_byte()}),
                         row_name);

TEST(BrotliDecompress, ReadsStreamsLongerThanOneBlockBothWays) {
    // Random bytes barely compress, so both the compressed input and the output span many
    // 4,096-byte blocks; a run of zeros expands far past its compressed size.
    std::mt19937 random(7);
    bytes noise(50'000);
    // Each draw keeps its low eight bits. The fixed seed gives the same noise in every run.
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    const bytes compressed_noise = compress(noise);
    // Guards the premise of the test: if the noise shrank to 12,288 bytes or less, the input would
    // no longer cover more than three blocks.
    ASSERT_GT(compressed_noise.size(), 3 * 4096u);
    EXPECT_EQ(brotli_decompress(compressed_noise).value(), noise);

    // 200,000 bytes of output fill 48 whole blocks and part of a 49th, all from a small input.
    const bytes zeros(200'000, 0);
    EXPECT_EQ(brotli_decompress(compress(zeros)).value(), zeros);

    EXPECT_EQ(brotli_decompress(compress({})).value(), bytes{});
}

}  // namespace
}  // namespace ormel::manifest
