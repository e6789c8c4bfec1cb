#include "shell/builder.h"

#include <set>

#include "bridge/script_list.h"
#include "shell/application_menu.h"
#include "shell/builtin_extensions.h"

namespace ormel::shell {

std::expected<builder, support::error> builder::create(const bridge::entropy_source& entropy,
                                                       std::string_view os_name) {
    auto key = bridge::make_invoke_key(entropy);
    if (!key) return std::unexpected(std::move(key.error()));
    auto script = bridge::invoke_initialization_script(*key, os_name);
    if (!script) return std::unexpected(std::move(script.error()));
    return builder(std::move(*key), std::move(*script), std::string(os_name));
}

// The order of calls is kept: it decides the order of page scripts and of navigation vetoes.
builder& builder::add_extension(std::unique_ptr<extension> ext) {
    m_extensions.push_back(std::move(ext));
    return *this;
}

// A later call replaces the earlier hook.
builder& builder::set_setup(setup_hook hook) {
    m_setup = std::move(hook);
    return *this;
}

builder& builder::intercept_dispatch(dispatch_interceptor intercept) {
    m_intercept = std::move(intercept);
    return *this;
}

std::expected<std::unique_ptr<app>, support::error> builder::build(std::unique_ptr<const manifest::Manifest> manifest,
                                                                   host::host& host) && {
    // The built-in families come after the program's own extensions, whose page scripts and
    // navigation vetoes therefore come first.
    auto builtins = make_builtin_extensions(m_os_name);
    if (!builtins) return std::unexpected(std::move(builtins.error()));
    for (auto& builtin : *builtins) m_extensions.push_back(std::move(builtin));
    std::set<std::string_view> names;
    for (const auto& e : m_extensions) {
        if (!names.insert(e->name()).second) {
            return std::unexpected(
                support::error{"an extension named `" + std::string(e->name()) + "` is already registered"});
        }
    }
    auto built = std::make_unique<app>(std::move(manifest), host, std::move(m_invoke_key),
                                       std::move(m_invoke_initialization), std::move(m_extensions), std::move(m_setup),
                                       std::move(m_intercept), std::move(m_os_name));
    // The application gets the default menu: the program defines none of its own.
    const manifest::Manifest& m = built->manifest();
    auto menu =
        default_menu_for(m, host.desktop_name(), [&host](std::string_view text) { return host.translate(text); });
    if (!menu) return std::unexpected(std::move(menu.error()));
    if (auto installed = host.install_menu(*menu); !installed) {
        return std::unexpected(std::move(installed.error()));
    }
    return built;
}

}  // namespace ormel::shell
