// Fuzzes the ipc scheme's request reader and its answers. The input is framed as lines: the
// method, the address, then "name:value" header lines up to an empty line; the rest is the body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <expected>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/json_object.h"
#include "bridge/json_text.h"
#include "bridge/scheme_transport.h"
#include "url/utf8.h"

namespace {

using namespace ormel;

void check(bool condition) {
    if (!condition) std::abort();
}

void check_cors(const host::scheme_response& response) {
    const std::string* origin = response.header("Access-Control-Allow-Origin");
    const std::string* exposed = response.header("Access-Control-Expose-Headers");
    check(origin != nullptr && *origin == "*");
    check(exposed != nullptr && *exposed == "Shell-Response");
    check(response.header("Content-Type") != nullptr || response.status == 200);
}

/// The next line of `input`, taken off its front; the whole rest when no line end is left.
std::string_view take_line(std::string_view& input) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

host::scheme_request frame(std::string_view input) {
    host::scheme_request request;
    request.webview_label = "main";
    request.method = std::string(take_line(input));
    request.url = std::string(take_line(input));
    while (!input.empty()) {
        const std::string_view line = take_line(input);
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        request.headers.push_back({std::string(line.substr(0, colon)), colon == std::string_view::npos
                                                                           ? std::string()
                                                                           : std::string(line.substr(colon + 1))});
    }
    request.body = std::string(input);
    return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::scheme_request request = frame(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<host::http_header> headers = request.headers;

    if (request.method == "OPTIONS") check_cors(bridge::options_response());
    if (request.method != "POST") check_cors(bridge::method_not_allowed_response());

    // Read as the transport reads it: the headers, then (the key having matched) the body.
    auto call = [&]() -> std::expected<bridge::invoke_request, support::error> {
        auto head = bridge::read_ipc_head(request);
        if (!head) return std::unexpected(head.error());
        std::string body;
        std::move(request.body).take([&body](std::expected<std::string, support::error> given) {
            body = std::move(*given);
        });
        return bridge::complete_ipc_request(std::move(*head), std::move(body), "main", "main");
    }();
    if (!call) {
        check(!call.error().description.empty());
        const host::scheme_response refused = bridge::request_failure_response(call.error().description);
        check_cors(refused);
        check(refused.status == 500 && refused.header("Shell-Response") == nullptr);
        return 0;
    }
    check(url::is_valid_utf8(call->command));
    check(call->headers == headers);

    // Answer with what the call carried, in each of the three forms. JSON the fast reader took is
    // JSON to an independent reader too.
    const auto* json_body = std::get_if<bridge::json_payload>(&call->body);
    if (json_body != nullptr) {
        check(nlohmann::json::accept(json_body->text));
        static_cast<void>(bridge::read_json_object(json_body->text));
    }
    const std::string echoed = json_body != nullptr ? json_body->text : std::get<bridge::binary>(call->body).bytes;
    check(json_body == nullptr || url::is_valid_utf8(echoed));
    for (const bridge::invoke_response& answer :
         {bridge::invoke_response(bridge::json_answer{echoed}), bridge::invoke_response(bridge::binary{echoed}),
          bridge::failure(echoed)}) {
        const host::scheme_response response = bridge::scheme_answer(answer);
        check_cors(response);
        check(response.status == 200 && response.header("Shell-Response") != nullptr);
        if (std::holds_alternative<bridge::failure_answer>(answer)) check(url::is_valid_utf8(response.body));
    }
    check_cors(bridge::key_mismatch_response());
    return 0;
}
