#pragma once
// The default window icon: the picture the desktop shows for the application's windows.

#include <cstdint>
#include <span>

namespace ormel::manifest {

/// A picture as 8-bit red, green, blue and alpha per pixel, rows from top to bottom, no padding.
struct window_icon {
    std::span<const std::uint8_t> rgba;   ///< width * height * 4 bytes of constant data
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The compiled-in default window icon: 32 x 32 pixels (4,096 bytes), a dark blue square with
/// rounded, fully transparent corners and a light "O" in the middle. Made at build time from the
/// 32 x 32 packaging icon.
[[nodiscard]] window_icon default_window_icon();

}  // namespace ormel::manifest
