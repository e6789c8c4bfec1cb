#include <memory>
#include <string>
#include <string_view>

#include <unicode/uidna.h>

#include "code_points.h"
#include "url.h"

namespace ormel::url {
namespace {

struct uidna_closer {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using uidna_ptr = std::unique_ptr<UIDNA, uidna_closer>;

constexpr uint32_t common_options =
    UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;

// Hosts are not held to DNS syntax unless strict: hyphen placement and label or name length
// are reported by the library but do not make a host invalid.
constexpr uint32_t lenient_ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                            UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                            UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// The mapping instances are immutable once opened and safe to share between threads.
const UIDNA* mapper(bool be_strict) {
    static const auto open = [](uint32_t options) {
        UErrorCode status = U_ZERO_ERROR;
        uidna_ptr idna{uidna_openUTS46(options, &status)};
        if (U_FAILURE(status)) idna.reset();
        return idna;
    };
    static const uidna_ptr lenient = open(common_options);
    static const uidna_ptr strict = open(common_options | UIDNA_USE_STD3_RULES);
    return be_strict ? strict.get() : lenient.get();
}

// An ASCII name is only lower-cased: its labels, "xn--" ones included, are taken as written,
// the way browsers take them.
bool is_ascii(std::string_view domain) {
    for (char c : domain) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::expected<std::string, parse_error> domain_to_ascii(std::string_view domain, bool be_strict) {
    std::string result;
    if (!be_strict && is_ascii(domain)) {
        result.reserve(domain.size());
        for (char c : domain) result.push_back(to_ascii_lower(c));
    } else {
        const UIDNA* idna = mapper(be_strict);
        if (idna == nullptr) return std::unexpected(parse_error{"domain-to-ASCII: IDNA unavailable"});
        if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
            return std::unexpected(parse_error{"domain-to-ASCII: too long"});
        }
        const auto length = static_cast<int32_t>(domain.size());
        // Mapping can grow a name (one code point may expand to several, Punycode adds a
        // prefix); try a generous buffer first and the exact size when the library asks for it.
        result.resize(domain.size() * 2 + 16);
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        int32_t written = uidna_nameToASCII_UTF8(idna, domain.data(), length, result.data(),
                                                 static_cast<int32_t>(result.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.resize(static_cast<std::size_t>(written));
            info = UIDNA_INFO_INITIALIZER;
            status = U_ZERO_ERROR;
            written = uidna_nameToASCII_UTF8(idna, domain.data(), length, result.data(),
                                             static_cast<int32_t>(result.size()), &info, &status);
        }
        if (U_FAILURE(status)) return std::unexpected(parse_error{"domain-to-ASCII"});
        uint32_t errors = info.errors;
        if (!be_strict) errors &= ~lenient_ignored_errors;
        if (errors != 0) return std::unexpected(parse_error{"domain-to-ASCII"});
        result.resize(static_cast<std::size_t>(written));
    }
    if (result.empty()) return std::unexpected(parse_error{"domain-to-ASCII: empty"});
    return result;
}

}  // namespace ormel::url
