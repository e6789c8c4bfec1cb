#pragma once
// An extension: a named unit that brings a page script and a navigation hook.

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace ormel::shell {

class extension {
public:
    virtual ~extension() = default;

    /// The name pages use in command keys ("plugin:" + name + "|" + command).
    [[nodiscard]] virtual std::string_view name() const = 0;

    /// The script this extension injects at the start of every main-frame document, if any.
    [[nodiscard]] virtual std::optional<std::string> page_script() const { return std::nullopt; }

    /// Asked for every navigation that the web view's own callback has allowed; false cancels it.
    [[nodiscard]] virtual bool allows_navigation(const url::url& /*target*/) const { return true; }
};

}  // namespace ormel::shell
