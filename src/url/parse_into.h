#pragma once
// The library's own entry points between its files; not part of the interface of url.h.

#include <expected>
#include <string_view>

#include "url.h"

namespace ormel::url {

/// The basic URL parser without a state override, writing into `record`, which must be a
/// fresh record. `url::parse` parses straight into the record that it returns, so that no
/// record is moved on the way out.
[[nodiscard]] std::expected<void, parse_error> basic_parse_into(std::string_view input, const url_record* base,
                                                                url_record& record);

}  // namespace ormel::url
