/*
 * Feeds arbitrary names to the default menu builder and aborts when a result breaks a rule.
 * Building must succeed exactly when all three texts are valid; a refusal must carry a
 * description, and a built menu is walked for valid titles and non-empty accelerator texts.
 */
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/gtk/desktop.h"
#include "menu/default_menu.h"
#include "menu/desktop_shortcut.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// g_utf8_validate_len also rejects a NUL byte within the length, so a name containing one counts
// as invalid.
bool is_text(std::string_view s) { return g_utf8_validate_len(s.data(), s.size(), nullptr) == TRUE; }

}  // namespace

// The input is split at the first two 0xff bytes into product name, version and application
// name (0xff never appears in UTF-8, so every field can hold any valid text).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t a = input.find('\xff');
    const std::size_t b = a == std::string_view::npos ? a : input.find('\xff', a + 1);
    const std::string_view product = input.substr(0, a);
    // With a single separator b is npos, so the count is huge and substr clamps it to the rest:
    // "ab", 0xff, "cd" gives product "ab", version "cd" and an empty application name.
    const std::string_view version = a == std::string_view::npos ? "" : input.substr(a + 1, b - a - 1);
    const std::string_view app_name = b == std::string_view::npos ? "" : input.substr(b + 1);

    auto bar = ormel::menu::build_default_menu({product, version, app_name, std::nullopt, std::nullopt});
    const bool valid = is_text(product) && is_text(version) && is_text(app_name);
    require(bar.has_value() == valid);
    if (!bar) {
        require(!bar.error().description.empty());
        return 0;
    }
    require(bar->submenus.size() == 6);
    require(bar->submenus.front().title == product);
    for (const auto& sub : bar->submenus) {
        require(is_text(sub.title));
        for (const auto& it : sub.items) {
            require(is_text(it.title));
            if (const auto keys = ormel::menu::desktop_shortcut(it))
                require(!ormel::host::gtk::accelerator_text(*keys).empty());
        }
    }
    const std::string quit = app_name.empty() ? "Quit" : "Quit " + std::string(app_name);
    require(bar->submenus.front().items.back().title == quit);
    return 0;
}
