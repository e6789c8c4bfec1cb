#pragma once
// Choosing how the window and the web view render, before the toolkit starts. Without a GPU, GL
// can only come from a software driver: it then costs start-up time and memory and draws nothing
// better, so the program turns it off in the toolkit and in the web engine. With a GPU the
// defaults stay. A variable the user has set is never changed.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/environment.h"

namespace ormel::host::gtk::rendering_path {

/// The toolkit's switch that keeps it from setting up GL at all.
inline constexpr std::string_view toolkit_debug_variable = "GDK_DEBUG";
inline constexpr std::string_view toolkit_gl_off = "gl-disable";
/// The toolkit's choice of renderer, and the one that draws without GL. With GL turned off the
/// toolkit would otherwise first try its GL renderer, fail, and say so on standard error, in
/// every window and every popup.
inline constexpr std::string_view toolkit_renderer_variable = "GSK_RENDERER";
inline constexpr std::string_view toolkit_renderer_without_gl = "cairo";
/// The web engine's switch for its DMA-BUF (GL) renderer.
inline constexpr std::string_view engine_dmabuf_variable = "WEBKIT_DISABLE_DMABUF_RENDERER";
inline constexpr std::string_view engine_dmabuf_off = "1";
/// The web engine's choice of render device for its web processes. Without one named, the
/// engine's UI process starts GL (the software driver and its compiler, some 10 MiB of private
/// memory and 16 MiB of Pss) only to look for a device it will not find; a path where no device
/// is skips that, and the web process starts its GL as before.
inline constexpr std::string_view engine_render_device_variable = "WEBKIT_WEB_RENDER_DEVICE_FILE";
inline constexpr std::string_view engine_no_render_device = "/dev/dri/no-render-node";

/// The web view's hardware-acceleration policy.
enum class acceleration { engine_default, never };

/// One variable to put into the program's own environment.
struct variable {
    std::string_view name;
    std::string_view value;
    friend bool operator==(const variable&, const variable&) = default;
};

/// What the program sets before the toolkit starts, and the policy its web views get.
struct choice {
    std::vector<variable> to_set;
    acceleration web_view_acceleration = acceleration::engine_default;
    friend bool operator==(const choice&, const choice&) = default;
};

/// The rendering path for a machine with or without a GPU.
///
/// With a GPU: nothing is set, the engine's default policy. Without one: the engine's DMA-BUF
/// renderer is turned off and the policy is `never`, the engine is told there is no render
/// device unless the user has named one, and GL is turned off in the toolkit unless
/// the user has set its debug variable; the toolkit then draws with its renderer without GL,
/// unless the user has chosen a renderer. Where the user has set the engine's variable, the
/// engine's rendering is theirs: nothing is set and the policy stays the default (turning off
/// the toolkit's GL would turn off the engine's acceleration behind their back).
[[nodiscard]] choice choose(bool gpu_present, const support::environment_getter& environment);

/// Whether `device_dir` (normally "/dev") holds a GPU device node: a DRM render node
/// (dri/renderD*), the NVIDIA control node (nvidiactl), or the paravirtual GPU of a Windows host
/// (dxg). Only the names are looked at; a node that cannot be opened still counts.
[[nodiscard]] bool gpu_device_present(std::string_view device_dir = "/dev");

/// Puts `chosen.to_set` into the process environment, leaving any variable that is set. Call it
/// before the toolkit starts and before any other thread exists.
void apply(const choice& chosen);

}  // namespace ormel::host::gtk::rendering_path
