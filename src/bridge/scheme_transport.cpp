/*
 * Turns a page's POST into an invoke request in two stages and builds the responses that go back.
 * read_ipc_head works on the address and headers alone, so the caller can check the key before it
 * takes the body; complete_ipc_request then joins that head with the body. Failures travel as
 * error texts, which the caller wraps in a response. No state is kept between calls, and large
 * strings are moved from stage to stage.
 */
#include "bridge/scheme_transport.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "bridge/header_value.h"
#include "bridge/json_text.h"
#include "bridge/json_validation.h"
#include "bridge/media_type.h"
#include "support/placeholders.h"
#include "url/utf8.h"

namespace ormel::bridge {
namespace {

constexpr std::string_view json_type = "application/json";
constexpr std::string_view bytes_type = "application/octet-stream";

// Passes through with_cors, so the page can read a refusal's text as well as an answer.
host::scheme_response text_response(int status, std::string_view text) {
    return with_cors({status, {{"Content-Type", "text/plain"}}, std::string(text)});
}

/// The refusal texts of one header that must be present and plain text.
struct header_rule {
    std::string_view name;
    std::string_view missing;
    std::string_view not_text;
};

constexpr header_rule invoke_key_rule{"Shell-Invoke-Key", "missing Shell-Invoke-Key header",
                                      "Shell invoke key header value must be a string"};
constexpr header_rule origin_rule{"Origin", "missing Origin header", "Origin header value must be a string"};

/// A numbered header: the rule, and the text for a value that is not a 32-bit decimal.
struct number_rule {
    header_rule header;
    std::string_view not_number;
};

constexpr number_rule callback_rule{
    {"Shell-Callback", "missing Shell-Callback header", "Shell callback header value must be a string"},
    "Shell callback header value must be a numeric string"};
constexpr number_rule error_rule{
    {"Shell-Error", "missing Shell-Error header", "Shell error header value must be a string"},
    "Shell error header value must be a numeric string"};

// The result is a view into the request's own header string and holds only while those headers
// stay in place. An absent header and one that is not plain text give different messages.
std::expected<std::string_view, support::error> text_header(const host::scheme_request& request,
                                                            const header_rule& rule) {
    const std::string* value = host::find_header(request.headers, rule.name);
    if (value == nullptr) return std::unexpected(support::error{std::string(rule.missing)});
    if (!is_header_text(*value)) return std::unexpected(support::error{std::string(rule.not_text)});
    return *value;
}

// Adds a third refusal to the two of text_header: a value such as "12a" is text but not a decimal
// number, so it gets the not_number message.
std::expected<std::uint32_t, support::error> number_header(const host::scheme_request& request,
                                                           const number_rule& rule) {
    const auto value = text_header(request, rule.header);
    if (!value) return std::unexpected(value.error());
    const std::optional<std::uint32_t> number = parse_u32_decimal(*value);
    if (!number) return std::unexpected(support::error{std::string(rule.not_number)});
    return *number;
}

std::string command_of(std::string_view address) {
    const auto parsed = url::url::parse(address);
    // The web view only hands over addresses it has parsed; an unreadable one names no command.
    if (!parsed) return {};
    std::string path = parsed->pathname();
    // The slash goes before decoding, and just one of them, so an encoded slash survives: "/%2Fa"
    // becomes "%2Fa" and then "/a", while "/do%20it" becomes "do it".
    if (path.starts_with('/')) path.erase(0, 1);
    return url::utf8_decode_lossy(url::percent_decode(path));
}

// The head has admitted only these two media types.
std::expected<invoke_body, support::error> body_of(std::string_view media_type, std::string body) {
    // Raw bytes are returned unexamined, so an empty body stays empty here and the JSON rules
    // below don't touch it.
    if (media_type == bytes_type) return binary{std::move(body)};
    // Empty text is not a JSON value and would fail the check, so a call without arguments is read
    // as an empty object.
    if (body.empty()) body = "{}";
    // This must follow the replacement above and precede the check, which loads whole blocks and
    // may read up to json_padding bytes past the end of the text.
    pad_for_json(body);
    if (auto checked = check_json(body); !checked)
        return std::unexpected(support::error{std::move(checked.error().text)});
    return json_payload{std::move(body)};
}

}  // namespace

// The headers are appended without looking for existing ones, so a response must pass here once; a
// second pass would send both headers twice.
host::scheme_response with_cors(host::scheme_response response) {
    response.headers.push_back({"Access-Control-Allow-Origin", "*"});
    response.headers.push_back({"Access-Control-Expose-Headers", "Shell-Response"});
    return response;
}

host::scheme_response options_response() { return with_cors({200, {{"Access-Control-Allow-Headers", "*"}}, {}}); }

host::scheme_response method_not_allowed_response() { return text_response(405, "only POST and OPTIONS are allowed"); }

host::scheme_response webview_gone_response() { return text_response(500, "failed to acquire webview reference"); }

host::scheme_response request_failure_response(std::string_view text) { return text_response(500, text); }

host::scheme_response key_mismatch_response() { return text_response(403, ""); }

// The order of the checks decides which message the page gets when several headers are wrong.
// Nothing is moved out of the request until all of them have passed, so a refused request keeps
// its headers.
std::expected<ipc_head, support::error> read_ipc_head(host::scheme_request& request) {
    std::string command = command_of(request.url);

    // Without a Content-Type header the body counts as raw bytes. A header that is present but
    // can't be parsed is refused at once instead of falling back to this default.
    std::string media_type(bytes_type);
    if (const std::string* content_type = host::find_header(request.headers, "Content-Type")) {
        std::optional<std::string> essence = parse_media_type_essence(*content_type);
        if (!essence) return std::unexpected(support::error{"unknown content type"});
        media_type = std::move(*essence);
    }

    // From here until the head is built, the views returned by text_header point into
    // request.headers, which must not be changed meanwhile.
    const auto key = text_header(request, invoke_key_rule);
    if (!key) return std::unexpected(key.error());

    const auto origin = text_header(request, origin_rule);
    if (!origin) return std::unexpected(origin.error());
    auto caller = url::url::parse(*origin);
    if (!caller) return std::unexpected(support::error{"Origin header is not a valid URL"});

    const auto callback = number_header(request, callback_rule);
    if (!callback) return std::unexpected(callback.error());
    const auto error_callback = number_header(request, error_rule);
    if (!error_callback) return std::unexpected(error_callback.error());
    // The headers say whether a body could be read at all.
    if (media_type != bytes_type && media_type != json_type) {
        // Filled in, not appended: the compiler stores an appended text in 16-byte pieces, and the
        // package check reads a piece such as "implemen" as a misspelling.
        return std::unexpected(
            support::error{support::fill_placeholder("content type @ is not implemented", "@", media_type)});
    }

    // The key is still a view into the request's headers, so it gets a string of its own before
    // the headers are moved into the result.
    std::string invoke_key(*key);
    return ipc_head{.command = std::move(command),
                    .media_type = std::move(media_type),
                    .callback = *callback,
                    .error = *error_callback,
                    .caller = std::move(*caller),
                    .headers = std::move(request.headers),
                    .invoke_key = std::move(invoke_key)};
}

// Takes over the head and the body, so neither can be used again after a failure. The key is not
// compared here; the caller must have done that before reading the body.
std::expected<invoke_request, support::error> complete_ipc_request(ipc_head head, std::string body,
                                                                   std::string webview_label,
                                                                   std::string window_label) {
    // The body is moved, not copied: it may be many megabytes.
    auto read = body_of(head.media_type, std::move(body));
    if (!read) return std::unexpected(std::move(read.error()));
    return invoke_request{.command = std::move(head.command),
                          .callback = head.callback,
                          .error = head.error,
                          .caller = std::move(head.caller),
                          .body = std::move(*read),
                          .headers = std::move(head.headers),
                          .invoke_key = std::move(head.invoke_key),
                          .webview_label = std::move(webview_label),
                          .window_label = std::move(window_label)};
}

// A failed command is still a 200 response; the page tells it from a success by the Shell-Response
// header, not by the status.
host::scheme_response scheme_answer(invoke_response response) {
    // The two views refer to literals and file constants, so they stay valid after the visit; the
    // body is owned because it is moved out of the response or newly made.
    struct form {
        std::string_view verdict;
        std::string_view content_type;
        std::string body;
    };
    auto [verdict, content_type, body] = std::visit(
        [](auto& answer) -> form {
            using kind = std::decay_t<decltype(answer)>;
            if constexpr (std::is_same_v<kind, json_answer>) {
                return {"ok", json_type, std::move(answer.text)};
            } else if constexpr (std::is_same_v<kind, binary>) {
                return {"ok", bytes_type, std::move(answer.bytes)};
            } else {
                // Whatever is neither JSON text nor bytes lands here and must have a `value` that
                // json_text accepts.
                return {"error", json_type, json_text(answer.value)};
            }
        },
        response);
    return with_cors({200,
                      {{"Shell-Response", std::string(verdict)}, {"Content-Type", std::string(content_type)}},
                      std::move(body)});
}

}  // namespace ormel::bridge
