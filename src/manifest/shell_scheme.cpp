#include "manifest/shell_scheme.h"

#include <cstdint>
#include <exception>
#include <expected>
#include <span>
#include <string>

#include "manifest/content_type.h"
#include "manifest/shell_scheme_path.h"
#include "url/url.h"
#include "url/utf8.h"

namespace ormel::manifest {
namespace {

constexpr std::string_view error_content_type = "text/plain";

// Carries the window origin like a successful answer, so that a page's script may read the message
// across origins.
host::scheme_response error_response(const shell_request_context& context, std::string_view message) {
    host::scheme_response response;
    response.status = 500;
    response.headers = {{"Access-Control-Allow-Origin", context.window_origin},
                        {"Content-Type", std::string(error_content_type)}};
    response.body = std::string(message);
    return response;
}

// Keeps the key that matched, since it can differ from the requested path and decides whether the
// asset is a page.
struct found_asset {
    std::string key;
    std::vector<std::uint8_t> bytes;
};

// Tries the candidates in order, and the first one in the table wins. If reading that one fails,
// the search ends with its error; later candidates are not tried.
std::expected<found_asset, std::string> find_asset(const asset_table& assets, std::string_view requested_path) {
    // A non-const reference, so that the matching key can be moved into the result.
    for (auto& key : asset_key_candidates(requested_path)) {
        if (assets.find(key) == nullptr) {
            continue;
        }
        auto bytes = assets.get(key);
        if (!bytes) {
            return std::unexpected(std::move(bytes.error().message));
        }
        return found_asset{std::move(key), std::move(*bytes)};
    }
    return std::unexpected("asset not found: " + std::string(requested_path));
}

host::scheme_response build_response(const shell_request_context& context, std::string_view address) {
    if (context.assets == nullptr) {
        return error_response(context, "no asset table");
    }
    const std::string requested_path = derive_requested_path(address);
    auto asset = find_asset(*context.assets, requested_path);
    if (!asset) {
        return error_response(context, asset.error());
    }

    const bool is_page = asset->key.ends_with(".html");
    // The body is repaired before the content type is worked out, so the type is chosen from the
    // bytes actually sent.
    std::string body(asset->bytes.begin(), asset->bytes.end());
    // Pages are served as text: an ill-formed byte becomes U+FFFD rather than reaching the
    // engine's decoder.
    if (is_page && !url::is_valid_utf8(body)) body = url::utf8_decode_lossy(body);

    host::scheme_response response;
    response.status = 200;
    response.headers.push_back({"Access-Control-Allow-Origin", context.window_origin});
    if (context.security != nullptr && context.security->headers) {
        for (const auto& [name, value] : *context.security->headers) {
            response.headers.push_back({name, value});
        }
    }
    // This view points into the body and must not be used after the body is moved into the
    // response below.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    response.headers.push_back({"Content-Type", content_type_for(requested_path, bytes)});
    // A configured policy is passed on as it is written; this program configures none.
    if (is_page && context.security != nullptr && context.security->content_security_policy) {
        response.headers.push_back({"Content-Security-Policy", *context.security->content_security_policy});
    }
    response.body = std::move(body);
    if (context.on_response) {
        // Runs last, so the hook sees the finished status, headers and body and its changes stand.
        // The error responses returned earlier do not pass through it.
        context.on_response(address, response);
    }
    return response;
}

}  // namespace

std::string window_origin_of(std::string_view initial_address) {
    const auto parsed = url::url::parse(initial_address);
    if (!parsed || parsed->scheme() == "data") {
        return "null";
    }
    return parsed->origin();
}

host::scheme_response answer_shell_request(const shell_request_context& context, std::string_view address) noexcept {
    try {
        return build_response(context, address);
    } catch (const std::exception& error) {
        // Memory exhaustion while building a body is the only expected way here.
        try {
            return error_response(context, error.what());
        } catch (...) {}
    } catch (...) {}
    // Nothing could be allocated: an empty answer, which needs no memory of its own.
    host::scheme_response last_resort;
    last_resort.status = 500;
    return last_resort;
}

host::scheme_response answer_shell_request(const shell_request_context& context, std::string_view method,
                                           std::string_view address) noexcept {
    if (method == "GET") return answer_shell_request(context, address);
    if (method == "HEAD") {
        auto response = answer_shell_request(context, address);
        response.body.clear();
        return response;
    }
    // Assets are only ever read.
    host::scheme_response refused;
    refused.status = 405;
    try {
        refused.headers = {{"Access-Control-Allow-Origin", context.window_origin}, {"Allow", "GET, HEAD"}};
    } catch (...) {}
    return refused;
}

}  // namespace ormel::manifest
