// Fuzzes the shell scheme from the request address to the answer, over the embedded table and
// over a small table of its own that lacks the index page, so that both answers are reached.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "manifest/shell_scheme.h"
#include "manifest/shell_scheme_path.h"
#include "url/utf8.h"

namespace {

using namespace ormel::manifest;

// "p{}" compressed; the table has no "/index.html", so most paths miss.
constexpr std::uint8_t stylesheet[] = {0x0b, 0x01, 0x80, 0x70, 0x7b, 0x7d, 0x03};
constexpr asset_entry partial_entries[] = {{"/app.css", stylesheet}, {"/docs/index.html", stylesheet}};

void check(bool condition) {
    if (!condition) std::abort();
}

void check_answer(const shell_request_context& context, std::string_view address, std::string_view path) {
    const ormel::host::scheme_response response = answer_shell_request(context, address);
    check(response.header("Access-Control-Allow-Origin") != nullptr);
    check(response.header("Content-Type") != nullptr);
    check(response.header("Content-Security-Policy") == nullptr);
    if (response.status == 200) {
        check(!response.header("Content-Type")->empty());
        return;
    }
    check(response.status == 500);
    check(*response.header("Content-Type") == "text/plain");
    const std::string body(response.body.begin(), response.body.end());
    check(body == "asset not found: " + std::string(path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const asset_table embedded;
    static const asset_table partial(partial_entries);
    static const security_settings security;
    static const shell_request_context full{"https://app.example", &embedded, &security, {}};
    static const shell_request_context missing{"null", &partial, &security, {}};

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Most inputs should reach the path rules, so the prefix is added unless the input starts
    // with its own scheme.
    const std::string address =
        input.starts_with("shell:") ? std::string(input) : std::string(shell_origin_prefix) + "/" + std::string(input);

    for (const std::string_view candidate : {std::string_view(address), input}) {
        const std::string path = derive_requested_path(candidate);
        check(!path.empty());
        check(ormel::url::is_valid_utf8(path));
        for (const auto& key : asset_key_candidates(path)) check(key.starts_with('/'));

        const ormel::host::scheme_response page = answer_shell_request(full, candidate);
        check(page.status == 200);
        check_answer(missing, candidate, path);
    }
    return 0;
}
