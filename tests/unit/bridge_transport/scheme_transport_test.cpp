// The ipc scheme: reading a POST into a call, in the order of its checks, and every answer.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/scheme_transport.h"
#include "row_name.h"

namespace ormel::bridge {
namespace {

using ormel::test_support::row_name;

/// A call that passes every check; rows change one thing in it.
host::scheme_request valid_request() {
    // The path is the percent-encoded form of plugin:window|set_title. The callback 3141592653
    // lies above 2147483647, so reading it as a signed 32-bit number would fail, and the key mixes
    // letters and digits with the marks . - : + and = to show that they pass.
    return {"main",
            "POST",
            "ipc://localhost/plugin%3Awindow%7Cset_title",
            {{"Content-Type", "application/json"},
             {"Shell-Invoke-Key", "k3y.k3y-k3y:k3y+k3y="},
             {"Origin", "https://app.example"},
             {"Shell-Callback", "3141592653"},
             {"Shell-Error", "27"}},
            R"({"title":"Ormel"})"};
}

// Changes the first header of that name, compared without regard to ASCII case, or appends a new
// one when there is none. A row that sets a header therefore replaces the valid value and does not
// leave two headers of one name for the reader to choose between.
void set_header(host::scheme_request& request, std::string_view name, std::string value) {
    for (auto& h : request.headers) {
        if (url::ascii_iequals(h.name, name)) {
            h.value = std::move(value);
            return;
        }
    }
    request.headers.push_back({std::string(name), std::move(value)});
}

// Erases each header whose name matches in any case, so that after it the header is really
// missing.
void remove_header(host::scheme_request& request, std::string_view name) {
    std::erase_if(request.headers, [&](const host::http_header& h) { return url::ascii_iequals(h.name, name); });
}

std::string body_text(const host::scheme_response& response) { return response.body; }

/// A POST read as the transport reads it: its headers first, then the body it holds.
std::expected<invoke_request, support::error> parse_ipc_request(host::scheme_request& request) {
    // A refusal in the headers returns here, before the body is touched. The row
    // error_checked_before_body depends on this order: its body "{" is not JSON, yet the answer
    // must be about the Shell-Error header.
    auto head = read_ipc_head(request);
    if (!head) return std::unexpected(head.error());
    std::string body;
    // `body` is filled through a reference and read right after this statement, so the helper
    // needs take() to run the callback before it returns. The callback uses the string without
    // asking for an error, which suits requests that are built here with their body in hand.
    std::move(request.body).take([&body](std::expected<std::string, support::error> given) {
        body = std::move(*given);
    });
    // The web view label comes from the request itself and not from a header the page sets.
    return complete_ipc_request(std::move(*head), std::move(body), request.webview_label, {});
}

// ---- Refusals ---------------------------------------------------------------------------------

struct refusal_row {
    const char* name;
    // Applied to a fresh valid_request(), so a row states only what differs from a call that would
    // be accepted.
    std::function<void(host::scheme_request&)> change;
    // The whole description, compared for equality: a change of wording in the transport fails the
    // row.
    std::string refusal;
};

using ormel::test_support::PrintTo;

class IpcRequestRefusal : public testing::TestWithParam<refusal_row> {};

TEST_P(IpcRequestRefusal, StopsAtTheFirstFailingCheckWithItsText) {
    host::scheme_request request = valid_request();
    GetParam().change(request);
    const auto call = parse_ipc_request(request);
    ASSERT_FALSE(call.has_value());
    EXPECT_EQ(call.error().description, GetParam().refusal);
}

// Captures by value because the returned function is kept in the row and runs long after this call
// has returned. `name` is copied as a pointer only, so it has to point at text that lives as long,
// such as a string literal.
auto header_is(const char* name, std::string value) {
    return [=](host::scheme_request& r) { set_header(r, name, value); };
}
// The counterpart for a header that is missing; the same rule on the lifetime of `name` holds.
auto without(const char* name) {
    return [=](host::scheme_request& r) { remove_header(r, name); };
}

INSTANTIATE_TEST_SUITE_P(
    Checks, IpcRequestRefusal,
    testing::Values(
        refusal_row{"content_type_without_subtype", header_is("Content-Type", "application"), "unknown content type"},
        refusal_row{"content_type_empty", header_is("Content-Type", ""), "unknown content type"},
        refusal_row{"content_type_space_in_type", header_is("Content-Type", "appli cation/json"),
                    "unknown content type"},
        refusal_row{"content_type_checked_before_key",
                    [](auto& r) { set_header(r, "Content-Type", "/json"), remove_header(r, "Shell-Invoke-Key"); },
                    "unknown content type"},
        refusal_row{"key_missing", without("Shell-Invoke-Key"), "missing Shell-Invoke-Key header"},
        refusal_row{"key_with_newline", header_is("Shell-Invoke-Key", "k\ney"),
                    "Shell invoke key header value must be a string"},
        refusal_row{"key_with_delete", header_is("Shell-Invoke-Key", "key\x7f"),
                    "Shell invoke key header value must be a string"},
        refusal_row{"key_with_utf8", header_is("Shell-Invoke-Key", "cl\xc3\xa9"),
                    "Shell invoke key header value must be a string"},
        refusal_row{"key_checked_before_origin",
                    [](auto& r) { remove_header(r, "Shell-Invoke-Key"), remove_header(r, "Origin"); },
                    "missing Shell-Invoke-Key header"},
        refusal_row{"origin_missing", without("Origin"), "missing Origin header"},
        refusal_row{"origin_with_nul", header_is("Origin", std::string("https://a\0b", 11)),
                    "Origin header value must be a string"},
        refusal_row{"origin_relative", header_is("Origin", "/coach"), "Origin header is not a valid URL"},
        refusal_row{"origin_empty", header_is("Origin", ""), "Origin header is not a valid URL"},
        refusal_row{"origin_checked_before_callback",
                    [](auto& r) { set_header(r, "Origin", "nope"), remove_header(r, "Shell-Callback"); },
                    "Origin header is not a valid URL"},
        refusal_row{"callback_missing", without("Shell-Callback"), "missing Shell-Callback header"},
        refusal_row{"callback_with_control", header_is("Shell-Callback", "1\x01"),
                    "Shell callback header value must be a string"},
        refusal_row{"callback_negative", header_is("Shell-Callback", "-1"),
                    "Shell callback header value must be a numeric string"},
        refusal_row{"callback_decimal_point", header_is("Shell-Callback", "1.0"),
                    "Shell callback header value must be a numeric string"},
        refusal_row{"callback_overflow", header_is("Shell-Callback", "4294967296"),
                    "Shell callback header value must be a numeric string"},
        refusal_row{"callback_empty", header_is("Shell-Callback", ""),
                    "Shell callback header value must be a numeric string"},
        refusal_row{"callback_plus_only", header_is("Shell-Callback", "+"),
                    "Shell callback header value must be a numeric string"},
        refusal_row{"callback_with_space", header_is("Shell-Callback", " 5"),
                    "Shell callback header value must be a numeric string"},
        refusal_row{"callback_checked_before_error",
                    [](auto& r) { set_header(r, "Shell-Callback", "x"), remove_header(r, "Shell-Error"); },
                    "Shell callback header value must be a numeric string"},
        refusal_row{"error_missing", without("Shell-Error"), "missing Shell-Error header"},
        refusal_row{"error_with_high_byte", header_is("Shell-Error", "\xff"),
                    "Shell error header value must be a string"},
        refusal_row{"error_negative", header_is("Shell-Error", "-1"),
                    "Shell error header value must be a numeric string"},
        refusal_row{"error_overflow", header_is("Shell-Error", "99999999999"),
                    "Shell error header value must be a numeric string"},
        refusal_row{"error_checked_before_body", [](auto& r) { set_header(r, "Shell-Error", "1e3"), r.body = "{"; },
                    "Shell error header value must be a numeric string"},
        refusal_row{"text_body", header_is("Content-Type", "text/plain"), "content type text/plain is not implemented"},
        refusal_row{"type_named_by_its_essence", header_is("Content-Type", "Text/HTML; charset=utf-8"),
                    "content type text/html is not implemented"}),
    row_name);

TEST(IpcRequestBody, ABodyThatIsNotJsonIsRefusedWithTheParsersText) {
    host::scheme_request request = valid_request();
    // The text ends right after the colon. The headers are all valid, so the refusal can only come
    // from complete_ipc_request.
    request.body = R"({"title":)";
    const auto call = parse_ipc_request(request);
    ASSERT_FALSE(call.has_value());
    // The reader's own words for it.
    EXPECT_EQ(call.error().description,
              "The JSON document has an improper structure: missing or superfluous commas, braces, "
              "missing keys, etc.");
}

// ---- Calls that are read ----------------------------------------------------------------------

TEST(IpcRequest, ReadsEveryPartOfACall) {
    host::scheme_request request = valid_request();
    const auto call = parse_ipc_request(request);
    ASSERT_TRUE(call.has_value()) << call.error().description;
    // %3A and %7C are decoded to the colon and the bar, and the slash that starts the path is not
    // part of the command.
    EXPECT_EQ(call->command, "plugin:window|set_title");
    EXPECT_EQ(call->callback, 3141592653U);
    EXPECT_EQ(call->error, 27U);
    EXPECT_EQ(call->caller.href(), "https://app.example/");
    EXPECT_EQ(call->invoke_key, "k3y.k3y-k3y:k3y+k3y=");
    // The headers are handed on whole and in their order, including those already read into fields
    // of their own.
    EXPECT_EQ(call->headers, valid_request().headers);
    // The payload is JSON text, equal to the body as the page sent it.
    EXPECT_EQ(call->body, invoke_body(json_payload{R"({"title":"Ormel"})"}));
}

// A row pairs a change to the valid request with a check of the call it gives. The check is a
// function, not an expected call, so that a row looks only at the part its change touches.
struct accepted_row {
    const char* name;
    std::function<void(host::scheme_request&)> change;
    std::function<void(const invoke_request&)> expect;
};

class IpcRequestAccepted : public testing::TestWithParam<accepted_row> {};

// The assertion has to stop the test when the call is refused, since the row's check is given the
// dereferenced result.
TEST_P(IpcRequestAccepted, ReadsTheCall) {
    host::scheme_request request = valid_request();
    GetParam().change(request);
    const auto call = parse_ipc_request(request);
    ASSERT_TRUE(call.has_value()) << call.error().description;
    GetParam().expect(*call);
}

// Three rows show how the content type decides the body: empty JSON becomes "{}", an empty octet
// stream stays empty bytes, and a request with no type at all is raw bytes. The numbers accept a
// plus sign, leading zeros and 4294967295, the largest 32-bit value. A key may hold a tab,
// although the refusal rows show a newline turned away. The shell scheme's origin gets no trailing
// slash, unlike the https one above. In the command, %2F is decoded like the rest, so a%2Fb/c
// gives a/b/c, and the query and fragment are dropped.
INSTANTIATE_TEST_SUITE_P(
    Variants, IpcRequestAccepted,
    testing::Values(
        accepted_row{"empty_json_body_is_empty_object", [](auto& r) { r.body = ""; },
                     [](const invoke_request& c) { EXPECT_EQ(c.body, invoke_body(json_payload{"{}"})); }},
        accepted_row{
            "no_content_type_is_raw_bytes",
            [](auto& r) { remove_header(r, "Content-Type"), r.body = std::string("\0\xff{", 3); },
            [](const invoke_request& c) { EXPECT_EQ(c.body, invoke_body(binary{std::string("\0\xff{", 3)})); }},
        accepted_row{"octet_stream_empty_body",
                     [](auto& r) { set_header(r, "Content-Type", "application/octet-stream"), r.body = ""; },
                     [](const invoke_request& c) { EXPECT_EQ(c.body, invoke_body(binary{})); }},
        accepted_row{"json_with_charset", header_is("Content-Type", "application/json; charset=utf-8"),
                     [](const invoke_request& c) { EXPECT_TRUE(std::holds_alternative<json_payload>(c.body)); }},
        accepted_row{"json_upper_case_and_spaces", header_is("Content-Type", "  Application/JSON ;x=y"),
                     [](const invoke_request& c) { EXPECT_TRUE(std::holds_alternative<json_payload>(c.body)); }},
        accepted_row{"header_names_in_any_case",
                     [](auto& r) {
                         // Lower-casing the names of all the headers at once proves that each
                         // look-up ignores case: had one been exact, its header would be reported
                         // missing.
                         for (auto& h : r.headers) h.name = url::to_ascii_lowercase(h.name);
                     },
                     [](const invoke_request& c) { EXPECT_EQ(c.callback, 3141592653U); }},
        accepted_row{"callback_with_plus", header_is("Shell-Callback", "+5"),
                     [](const invoke_request& c) { EXPECT_EQ(c.callback, 5U); }},
        accepted_row{"callback_largest", header_is("Shell-Callback", "4294967295"),
                     [](const invoke_request& c) { EXPECT_EQ(c.callback, 4294967295U); }},
        accepted_row{"callback_leading_zeros", header_is("Shell-Callback", "0007"),
                     [](const invoke_request& c) { EXPECT_EQ(c.callback, 7U); }},
        accepted_row{"key_with_tab_and_space", header_is("Shell-Invoke-Key", "a\tb c~"),
                     [](const invoke_request& c) { EXPECT_EQ(c.invoke_key, "a\tb c~"); }},
        accepted_row{"origin_of_the_shell_scheme", header_is("Origin", "shell://localhost"),
                     [](const invoke_request& c) { EXPECT_EQ(c.caller.href(), "shell://localhost"); }},
        accepted_row{"command_with_encoded_pipe_and_colon",
                     [](auto& r) { r.url = "ipc://localhost/plugin%3A__SHELL_CHANNEL__%7Cfetch"; },
                     [](const invoke_request& c) { EXPECT_EQ(c.command, "plugin:__SHELL_CHANNEL__|fetch"); }},
        accepted_row{"command_with_raw_pipe_and_colon", [](auto& r) { r.url = "ipc://localhost/plugin:event|listen"; },
                     [](const invoke_request& c) { EXPECT_EQ(c.command, "plugin:event|listen"); }},
        accepted_row{"command_keeps_encoded_slash", [](auto& r) { r.url = "ipc://localhost/a%2Fb/c"; },
                     [](const invoke_request& c) { EXPECT_EQ(c.command, "a/b/c"); }},
        accepted_row{"command_utf8_decoded", [](auto& r) { r.url = "ipc://localhost/caf%C3%A9"; },
                     [](const invoke_request& c) { EXPECT_EQ(c.command, "caf\xc3\xa9"); }},
        accepted_row{"command_bad_utf8_replaced", [](auto& r) { r.url = "ipc://localhost/a%FFb"; },
                     [](const invoke_request& c) {
                         // The byte ff cannot occur in UTF-8 and becomes U+FFFD, the bytes ef bf
                         // bd. The literal is split before "b" because b is a hexadecimal digit
                         // and would otherwise be read as part of the \xbd escape.
                         EXPECT_EQ(c.command,
                                   "a\xef\xbf\xbd"
                                   "b");
                     }},
        accepted_row{"command_without_query", [](auto& r) { r.url = "ipc://localhost/ping?x=1#y"; },
                     [](const invoke_request& c) { EXPECT_EQ(c.command, "ping"); }}),
    row_name);

// ---- Responses --------------------------------------------------------------------------------

void expect_cors(const host::scheme_response& response) {
    // header() gives a null pointer for a header that is absent, so each one is asserted before it
    // is dereferenced. A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(response.header("Access-Control-Allow-Origin"), nullptr);
    EXPECT_EQ(*response.header("Access-Control-Allow-Origin"), "*");
    // A browser hides headers like Shell-Response from a script of another origin unless they are
    // listed here, and without it the page could not tell "ok" from "error".
    ASSERT_NE(response.header("Access-Control-Expose-Headers"), nullptr);
    EXPECT_EQ(*response.header("Access-Control-Expose-Headers"), "Shell-Response");
}

// One finished response and what it must hold. The two header fields are pointers so that a row
// can tell an absent header from an empty one.
struct response_row {
    const char* name;
    host::scheme_response response;
    int status;
    const char* content_type;    ///< null: no Content-Type header
    const char* shell_response;  ///< null: no Shell-Response header
    std::string body;
};

class IpcResponse : public testing::TestWithParam<response_row> {};

TEST_P(IpcResponse, HasItsStatusHeadersAndBodyAndTheCorsHeaders) {
    const response_row& row = GetParam();
    // Refusals are checked for these headers as well as answers: a browser gives a page of another
    // origin neither status nor body of a response that lacks them.
    expect_cors(row.response);
    EXPECT_EQ(row.response.status, row.status);
    // The null pointer in the row and the null pointer from header() mean the same thing, so a row
    // without a type fails if the response has gained one.
    const std::string* type = row.response.header("Content-Type");
    if (row.content_type == nullptr) {
        EXPECT_EQ(type, nullptr);
    } else {
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(*type, row.content_type);
    }
    // Checked the same way as the type: present with the row's value, or not there at all.
    const std::string* verdict = row.response.header("Shell-Response");
    if (row.shell_response == nullptr) {
        EXPECT_EQ(verdict, nullptr);
    } else {
        ASSERT_NE(verdict, nullptr);
        EXPECT_EQ(*verdict, row.shell_response);
    }
    // Compares all bytes, NUL included, because both sides are std::string; "\0\x01\xff" counts as
    // three bytes and not as an empty text.
    EXPECT_EQ(body_text(row.response), row.body);
}

// Two kinds of response are told apart here. Refusals by the transport carry a status of 403, 405
// or 500, plain text and no Shell-Response. Answers to a command have the status 200 even when the
// command failed, and Shell-Response says which it was. A failure given as text is sent as a JSON
// string, so its body has quotes around it, while a failure given as an object is sent as that
// object. JSON must be valid UTF-8, so the byte ff in a message goes out as U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Forms, IpcResponse,
    testing::Values(response_row{"options", options_response(), 200, nullptr, nullptr, ""},
                    response_row{"method_not_allowed", method_not_allowed_response(), 405, "text/plain", nullptr,
                                 "only POST and OPTIONS are allowed"},
                    response_row{"webview_gone", webview_gone_response(), 500, "text/plain", nullptr,
                                 "failed to acquire webview reference"},
                    response_row{"request_failure", request_failure_response("missing Origin header"), 500,
                                 "text/plain", nullptr, "missing Origin header"},
                    response_row{"key_mismatch", key_mismatch_response(), 403, "text/plain", nullptr, ""},
                    response_row{"json_answer", scheme_answer(json_answer{R"({"a":[1,2]})"}), 200, "application/json",
                                 "ok", R"({"a":[1,2]})"},
                    response_row{"binary_answer", scheme_answer(binary{std::string("\0\x01\xff", 3)}), 200,
                                 "application/octet-stream", "ok", std::string("\0\x01\xff", 3)},
                    response_row{"failure_answer", scheme_answer(failure("Command x not found")), 200,
                                 "application/json", "error", R"("Command x not found")"},
                    response_row{"failure_object", scheme_answer(failure_answer{nlohmann::json{{"code", 3}}}), 200,
                                 "application/json", "error", R"({"code":3})"},
                    response_row{"failure_with_bad_utf8", scheme_answer(failure("bad \xff byte")), 200,
                                 "application/json", "error", "\"bad \xef\xbf\xbd byte\""}),
    row_name);

TEST(IpcResponse, OptionsAllowsEveryRequestHeader) {
    const host::scheme_response response = options_response();
    // This header belongs to the OPTIONS answer: it is what a browser's preflight asks about
    // before it sends the POST with the Shell- headers.
    ASSERT_NE(response.header("Access-Control-Allow-Headers"), nullptr);
    EXPECT_EQ(*response.header("Access-Control-Allow-Headers"), "*");
}

TEST(IpcResponse, WithCorsKeepsWhatTheResponseHad) {
    // The status 201 and the header X-A are used by none of the transport's own responses above,
    // so finding them afterwards shows they came through from the argument.
    const host::scheme_response response = with_cors({201, {{"X-A", "1"}}, "body"});
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "body");
    // The response's own header is still the first one, so the CORS headers are added behind it.
    EXPECT_EQ(response.headers.front(), (host::http_header{"X-A", "1"}));
    expect_cors(response);
}

}  // namespace
}  // namespace ormel::bridge
