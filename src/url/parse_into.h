#pragma once
// The library's own entry points between its files; not part of the interface of url.h.

#include <expected>
#include <string>
#include <string_view>

#include "url.h"

namespace ormel::url {

/// The basic URL parser without a state override, writing into `record`, which must be a
/// fresh record. `url::parse` parses straight into the record that it returns, so that no
/// record is moved on the way out.
[[nodiscard]] std::expected<void, parse_error> basic_parse_into(std::string_view input, const url_record* base,
                                                                url_record& record);

/// The fast path of `url::parse`. It takes an absolute address of a special scheme other
/// than "file", written in lower case and followed by "//", that is already as the URL
/// serializer writes it — but for upper-case letters in its host, a default port, or a missing
/// "/" before the query, the fragment or the end — and fills the fresh `record` and an empty
/// `href` from it in one scan and one copy. Such an address means the same against any base,
/// so the base is not needed. On the first byte that it does not handle (anything to encode, a
/// dot segment, credentials, an IPv6 address or an IPv4 one not in dotted decimal, a host to
/// map, a tab, a backslash...) it returns false and leaves both untouched, for the full parser
/// to read the whole input.
[[nodiscard]] bool parse_normal_absolute(std::string_view input, url_record& record, std::string& href);

}  // namespace ormel::url
