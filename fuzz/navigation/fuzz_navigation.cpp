// is_internal_target over arbitrary reference and target texts: it must not crash, and its
// answer must not change when the port, user info, path, query or fragment of either address
// changes.
//
// Input: reference text, a NUL byte, target text (without a NUL the whole input is the target,
// judged against a fixed reference).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "policy/navigation.h"

namespace {

using ormel::url::url;
using ormel::url::url_record;

[[nodiscard]] bool can_carry_credentials_and_port(const url_record& record) {
    return record.host && !record.host->serialized.empty() && record.scheme != "file";
}

// The variants of `address` that differ only in the parts the decision must ignore. A variant
// that does not survive serialising and re-parsing with the same scheme and host is skipped.
[[nodiscard]] std::vector<url> variants_of(const url& address, std::string_view seed) {
    std::vector<url_record> records;
    const url_record& original = address.record();

    url_record bare = original;
    bare.query.reset();
    bare.fragment.reset();
    if (!bare.has_opaque_path()) bare.path = std::vector<std::string>{};
    if (can_carry_credentials_and_port(bare)) {
        bare.username.clear();
        bare.password.clear();
        bare.port.reset();
    }
    records.push_back(bare);

    url_record dressed = original;
    dressed.query = std::string(seed.substr(0, 8));
    dressed.fragment = "f";
    if (!dressed.has_opaque_path()) dressed.path = std::vector<std::string>{"a", "b"};
    if (can_carry_credentials_and_port(dressed)) {
        dressed.username = "user";
        dressed.password = "pw";
        dressed.port = static_cast<std::uint16_t>(seed.size() * 131 + 1);
    }
    records.push_back(dressed);

    std::vector<url> out;
    for (const auto& record : records) {
        auto reparsed = url::parse(ormel::url::serialize(record));
        if (!reparsed || reparsed->scheme() != original.scheme) continue;
        const auto& host = reparsed->record().host;
        if (host.has_value() != original.host.has_value()) continue;
        if (host && host->serialized != original.host->serialized) continue;
        out.push_back(std::move(*reparsed));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string_view reference_text =
        split == std::string_view::npos ? std::string_view("https://app.example.com/") : input.substr(0, split);
    const std::string_view target_text = split == std::string_view::npos ? input : input.substr(split + 1);

    const auto reference = url::parse(reference_text);
    const auto target = url::parse(target_text);
    if (!reference || !target) return 0;

    const bool internal = ormel::policy::is_internal_target(*reference, *target);
    for (const auto& other_target : variants_of(*target, target_text)) {
        if (ormel::policy::is_internal_target(*reference, other_target) != internal) std::abort();
    }
    for (const auto& other_reference : variants_of(*reference, reference_text)) {
        if (ormel::policy::is_internal_target(other_reference, *target) != internal) std::abort();
    }
    return 0;
}
