#include "host/gtk/rendering_path.h"

#include <glib.h>

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

namespace ormel::host::gtk::rendering_path {

choice choose(bool gpu_present, const support::environment_getter& environment) {
    if (gpu_present) return {};
    if (environment(engine_dmabuf_variable)) return {};
    choice chosen{.to_set = {{engine_dmabuf_variable, engine_dmabuf_off}},
                  .web_view_acceleration = acceleration::never};
    if (!environment(engine_render_device_variable)) {
        chosen.to_set.push_back({engine_render_device_variable, engine_no_render_device});
    }
    // Turning GL off in the toolkit alone would leave the engine's DMA-BUF renderer without GL,
    // which the engine reports with a warning; it is only ever set together with the engine's
    // switch above.
    if (environment(toolkit_debug_variable)) return chosen;
    chosen.to_set.push_back({toolkit_debug_variable, toolkit_gl_off});
    // Without GL the toolkit would try its GL renderer first in every new surface and report
    // the failure; naming the renderer that needs no GL skips the attempt. Where the user keeps
    // GL on (their own debug variable), their renderer stays the toolkit's default.
    if (!environment(toolkit_renderer_variable)) {
        chosen.to_set.push_back({toolkit_renderer_variable, toolkit_renderer_without_gl});
    }
    return chosen;
}

namespace {

bool has_entry_starting_with(const std::filesystem::path& dir, std::string_view prefix) {
    std::error_code failed;
    std::filesystem::directory_iterator it(dir, failed);
    if (failed) return false;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(failed)) {
        if (failed) return false;
        if (it->path().filename().string().starts_with(prefix)) return true;
    }
    return false;
}

bool node_exists(const std::filesystem::path& path) {
    std::error_code failed;
    return std::filesystem::exists(std::filesystem::symlink_status(path, failed));
}

}  // namespace

bool gpu_device_present(std::string_view device_dir) {
    const std::filesystem::path dev(device_dir);
    if (has_entry_starting_with(dev / "dri", "renderD")) return true;
    // GPUs whose GL driver needs no DRM render node.
    constexpr std::array other_nodes{"nvidiactl", "dxg"};
    for (const char* node : other_nodes) {
        if (node_exists(dev / node)) return true;
    }
    return false;
}

void apply(const choice& chosen) {
    for (const auto& v : chosen.to_set) {
        g_setenv(std::string(v.name).c_str(), std::string(v.value).c_str(), FALSE);
    }
}

}  // namespace ormel::host::gtk::rendering_path
