#pragma once
// The link-opening extension, registered under the name "opener": the names of its page commands
// and its page script. The window's own hand-overs go to the host's default handler directly;
// the page commands exist for pages, and the compiled-in capability grants them to none.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/extension.h"

namespace ormel::opener {

inline constexpr std::string_view extension_name = "opener";

/// The page commands the extension declares, as "plugin:opener|" + name.
inline constexpr std::array<std::string_view, 3> command_names{"open_url", "open_path", "reveal_item_in_dir"};

class extension final : public shell::extension {
public:
    /// `page_script`: the link-click script pages get, when there is one.
    explicit extension(std::optional<std::string> page_script = std::nullopt) : m_page_script(std::move(page_script)) {}

    [[nodiscard]] std::string_view name() const override { return extension_name; }
    [[nodiscard]] std::optional<std::string> page_script() const override { return m_page_script; }
    /// The opener never stands in the way of a navigation the window's policy allowed.
    [[nodiscard]] bool allows_navigation(const url::url&) const override { return true; }

    [[nodiscard]] std::span<const std::string_view> commands() const { return command_names; }

private:
    std::optional<std::string> m_page_script;
};

/// The extension as start-up registers it, with the link-click script.
[[nodiscard]] std::unique_ptr<shell::extension> make_extension();

}  // namespace ormel::opener
