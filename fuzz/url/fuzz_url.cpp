// Parses arbitrary bytes as a URL, alone and against bases of each kind, and as a host.
// Beyond crashes and sanitizer reports it checks the properties a caller relies on: an href
// parses back to the same href, a parsed host parses back to itself, and url::parse (with its
// fast path over normal addresses) agrees with the full basic parser.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "url/url.h"

namespace {

using ormel::url::url;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

void check_url(std::string_view input, const url* base) {
    const auto parsed = url::parse(input, base);
    {
        // url::parse may take its fast path; the full parser must agree.
        const auto full = ormel::url::basic_parse(input, base ? &base->record() : nullptr);
        require(full.has_value() == parsed.has_value());
        if (full) {
            const auto& record = parsed->record();
            require(ormel::url::serialize(*full) == parsed->href());
            require(full->path == record.path && full->query == record.query && full->port == record.port);
            require(full->host.has_value() == record.host.has_value());
            require(!full->host ||
                    (full->host->kind == record.host->kind && full->host->serialized == record.host->serialized));
        }
    }
    if (!parsed) return;
    const auto again = url::parse(parsed->href());
    require(again.has_value());
    require(again->href() == parsed->href());
    require(again->origin() == parsed->origin());
    // Reading every component must be safe whatever the record holds.
    (void)parsed->host();
    (void)parsed->port();
    (void)parsed->pathname();
    (void)parsed->search();
    (void)parsed->hash();
}

void check_host(std::string_view input, bool is_opaque) {
    const auto parsed = ormel::url::parse_host(input, is_opaque);
    if (!parsed || parsed->serialized.empty()) return;
    const auto again = ormel::url::parse_host(parsed->serialized, is_opaque);
    require(again.has_value());
    require(again->serialized == parsed->serialized);
    require(again->kind == parsed->kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const auto special_base = url::parse("https://user:pass@example.com:8080/a/b/c?q=1#f");
    static const auto file_base = url::parse("file:///C:/dir/file.txt");
    static const auto opaque_base = url::parse("mailto:someone@example.com");
    static const auto non_special_base = url::parse("sc://host/p/q");

    check_url(input, nullptr);
    check_url(input, &*special_base);
    check_url(input, &*file_base);
    check_url(input, &*opaque_base);
    check_url(input, &*non_special_base);
    check_host(input, false);
    check_host(input, true);
    return 0;
}
