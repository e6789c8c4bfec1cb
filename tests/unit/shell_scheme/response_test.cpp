// Whole answers of the `shell` scheme handler: status, headers and body.

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "manifest/shell_scheme.h"
#include "row_name.h"

namespace ormel::manifest {
namespace {

using bytes = std::vector<std::uint8_t>;
using ormel::test_support::row_name;

// A body as the host receives it.
std::string text(std::string_view body) { return std::string(body); }

std::string content_type(const host::scheme_response& response) {
    const std::string* type = response.header("Content-Type");
    return type != nullptr ? *type : std::string();
}

bytes compress(std::string_view text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 64;
    bytes output(size);
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, output.data());
    output.resize(size);
    return output;
}

constexpr std::string_view hosted_origin = "https://app.ormelcoaching.com";

class ShellResponse : public testing::Test {
protected:
    shell_request_context context_for(const asset_table& table) const {
        return {std::string(hosted_origin), &table, &security, {}};
    }

    asset_table embedded;
    security_settings security;
};

struct page_row {
    const char* name;
    const char* address;
    const char* type;
};

using ormel::test_support::PrintTo;

class PlaceholderAnswer : public ShellResponse, public testing::WithParamInterface<page_row> {};

TEST_P(PlaceholderAnswer, IsThePageWithTheWindowOriginAndTheRequestedPathsType) {
    const auto response = answer_shell_request(context_for(embedded), GetParam().address);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers,
              (std::vector<host::http_header>{{"Access-Control-Allow-Origin", std::string(hosted_origin)},
                                              {"Content-Type", GetParam().type}}));
    EXPECT_EQ(content_type(response), GetParam().type);
    EXPECT_EQ(response.header("content-security-policy"), nullptr);
    const bytes page = embedded.get("/index.html").value();
    EXPECT_EQ(response.body, std::string(page.begin(), page.end()));
}

INSTANTIATE_TEST_SUITE_P(Addresses, PlaceholderAnswer,
                         testing::Values(page_row{"no_path", "shell://localhost", "text/html"},
                                         page_row{"root", "shell://localhost/", "text/html"},
                                         page_row{"index", "shell://localhost/index.html", "text/html"},
                                         page_row{"query_and_fragment", "shell://localhost/index.html?x=1#top",
                                                  "text/html"},
                                         page_row{"percent_encoded", "shell://localhost/%69ndex.html", "text/html"},
                                         page_row{"route", "shell://localhost/some/route", "text/html"},
                                         page_row{"route_with_slash", "shell://localhost/some/route/", "text/html"},
                                         page_row{"stylesheet", "shell://localhost/styles.css", "text/css"},
                                         page_row{"other_host", "shell://other/x", "text/html"},
                                         page_row{"invalid_utf8_path", "shell://localhost/%FF%FE", "text/html"}),
                         row_name);

TEST_F(ShellResponse, HeaderNamesAreFoundWithoutRegardToCase) {
    const auto response = answer_shell_request(context_for(embedded), "shell://localhost/");
    ASSERT_NE(response.header("access-control-allow-origin"), nullptr);
    EXPECT_EQ(*response.header("CONTENT-TYPE"), "text/html");
}

TEST_F(ShellResponse, AMissingAssetIsA500WithItsRequestedPath) {
    const bytes css = compress("p{}");
    const asset_entry entries[] = {{"/app.css", css}};
    const asset_table table(entries);
    const auto response = answer_shell_request(context_for(table), "shell://localhost/some/%C3%A9/");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.headers,
              (std::vector<host::http_header>{{"Access-Control-Allow-Origin", std::string(hosted_origin)},
                                              {"Content-Type", "text/plain"}}));
    EXPECT_EQ(response.body, text("asset not found: some/\xC3\xA9"));
}

TEST_F(ShellResponse, CandidatesAreTriedInOrder) {
    const bytes page = compress("page"), folder = compress("folder"), exact = compress("exact");
    const asset_entry entries[] = {
        {"/docs.html", page}, {"/docs/index.html", folder}, {"/guide", exact}, {"/guide/index.html", folder}};
    const asset_table table(entries);
    EXPECT_EQ(answer_shell_request(context_for(table), "shell://localhost/docs").body, text("page"));
    EXPECT_EQ(answer_shell_request(context_for(table), "shell://localhost/guide").body, text("exact"));
    EXPECT_EQ(answer_shell_request(context_for(table), "shell://localhost/guide/").body, text("exact"));
    // The type follows the requested path, not the key found ("/docs.html" here).
    EXPECT_EQ(content_type(answer_shell_request(context_for(table), "shell://localhost/docs")), "text/html");
    EXPECT_EQ(answer_shell_request(context_for(table), "shell://localhost/docs.json").status, 500);
}

TEST_F(ShellResponse, APageIsServedAsUtf8WithReplacementAndOtherAssetsAsTheyAre) {
    const bytes page = compress("caf\xE9 \xC3\xA9"), data = compress("caf\xE9");
    const asset_entry entries[] = {{"/bad.html", page}, {"/bad.dat", data}};
    const asset_table table(entries);
    EXPECT_EQ(answer_shell_request(context_for(table), "shell://localhost/bad.html").body,
              text("caf\xEF\xBF\xBD \xC3\xA9"));
    EXPECT_EQ(answer_shell_request(context_for(table), "shell://localhost/bad.dat").body, text("caf\xE9"));
}

TEST_F(ShellResponse, ACorruptAssetIsA500NotAPartialBody) {
    const bytes cut = {0x1b, 0x20, 0x00};
    const asset_entry entries[] = {{"/index.html", cut}};
    const asset_table table(entries);
    const auto response = answer_shell_request(context_for(table), "shell://localhost/");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(content_type(response), "text/plain");
    const std::string body(response.body.begin(), response.body.end());
    EXPECT_TRUE(body.starts_with("asset /index.html cannot be read")) << body;
}

TEST_F(ShellResponse, ConfiguredHeadersAndPolicyJoinTheAnswer) {
    security.headers = std::map<std::string, std::string>{{"X-Frame-Options", "DENY"}};
    security.content_security_policy = "default-src 'self'";
    const auto page = answer_shell_request(context_for(embedded), "shell://localhost/");
    EXPECT_EQ(page.headers, (std::vector<host::http_header>{{"Access-Control-Allow-Origin", std::string(hosted_origin)},
                                                            {"X-Frame-Options", "DENY"},
                                                            {"Content-Type", "text/html"},
                                                            {"Content-Security-Policy", "default-src 'self'"}}));
}

TEST_F(ShellResponse, TheResourceRequestHookMayChangeTheAnswer) {
    auto context = context_for(embedded);
    std::string seen;
    context.on_response = [&](std::string_view address, host::scheme_response& response) {
        seen = address;
        response.headers.push_back({"X-Seen", "yes"});
    };
    const auto response = answer_shell_request(context, "shell://localhost/x?y");
    EXPECT_EQ(seen, "shell://localhost/x?y");
    ASSERT_NE(response.header("x-seen"), nullptr);
}

TEST_F(ShellResponse, AHookThatThrowsGivesA500) {
    auto context = context_for(embedded);
    context.on_response = [](std::string_view, host::scheme_response&) { throw std::runtime_error("hook failed"); };
    const auto response = answer_shell_request(context, "shell://localhost/");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, text("hook failed"));
    EXPECT_EQ(*response.header("Access-Control-Allow-Origin"), hosted_origin);
}

struct method_row {
    const char* name;
    const char* method;
    int status;
    bool has_body;
    const char* allow;  // the Allow header, or null
};

class MethodAnswer : public ShellResponse, public testing::WithParamInterface<method_row> {};

TEST_P(MethodAnswer, ReadsOnlyAndHeadHasNoBody) {
    const auto& row = GetParam();
    const auto response = answer_shell_request(context_for(embedded), row.method, "shell://localhost/");
    EXPECT_EQ(response.status, row.status);
    EXPECT_EQ(!response.body.empty(), row.has_body);
    const std::string* allow = response.header("Allow");
    if (row.allow == nullptr) {
        EXPECT_EQ(allow, nullptr);
    } else {
        ASSERT_NE(allow, nullptr);
        EXPECT_EQ(*allow, row.allow);
    }
    ASSERT_NE(response.header("Access-Control-Allow-Origin"), nullptr);
    EXPECT_EQ(*response.header("Access-Control-Allow-Origin"), hosted_origin);
}

INSTANTIATE_TEST_SUITE_P(Methods, MethodAnswer,
                         testing::Values(method_row{"get", "GET", 200, true, nullptr},
                                         method_row{"head", "HEAD", 200, false, nullptr},
                                         method_row{"post", "POST", 405, false, "GET, HEAD"},
                                         method_row{"put", "PUT", 405, false, "GET, HEAD"},
                                         method_row{"delete", "DELETE", 405, false, "GET, HEAD"},
                                         method_row{"lower_case_get_is_another_method", "get", 405, false, "GET, HEAD"},
                                         method_row{"empty", "", 405, false, "GET, HEAD"}),
                         row_name);

TEST_F(ShellResponse, HeadKeepsTheHeadersOfGet) {
    const auto get = answer_shell_request(context_for(embedded), "GET", "shell://localhost/styles.css");
    const auto head = answer_shell_request(context_for(embedded), "HEAD", "shell://localhost/styles.css");
    EXPECT_EQ(head.headers, get.headers);
    EXPECT_TRUE(head.body.empty());
}

}  // namespace
}  // namespace ormel::manifest
