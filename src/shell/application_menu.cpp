#include "shell/application_menu.h"

#include <optional>
#include <string>

#include "menu/default_menu.h"

namespace ormel::shell {

std::expected<menu::menu_bar, support::error> default_menu_for(const manifest::Manifest& manifest,
                                                               std::string_view application_name,
                                                               const support::translator& translate) {
    const manifest::PackageIdentity& package = manifest.package;
    const std::string version = package.version.to_string();
    const auto& bundle = manifest.settings.bundle;
    const auto view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    return menu::build_default_menu(
        {package.name, version, application_name, view(bundle.copyright), view(bundle.publisher), translate});
}

}  // namespace ormel::shell
