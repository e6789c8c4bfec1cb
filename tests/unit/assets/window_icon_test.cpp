// The default window icon compiled in from icons/32x32.png.

#include <gtest/gtest.h>

#include "manifest/window_icon.h"

namespace ormel::manifest {
namespace {

struct pixel {
    int r, g, b, a;
};

pixel at(const host::window_icon& icon, std::uint32_t x, std::uint32_t y) {
    const auto* p = icon.rgba.data() + (static_cast<std::size_t>(y) * icon.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(DefaultWindowIcon, Is32By32Rgba) {
    const auto icon = default_window_icon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    EXPECT_EQ(icon.rgba.size(), 4096u);
}

TEST(DefaultWindowIcon, IsADarkBlueSquareWithTransparentRoundedCorners) {
    const auto icon = default_window_icon();
    for (const auto& [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
        EXPECT_EQ(at(icon, x, y).a, 0) << x << "," << y;
    }
    // The middle of each edge is the square itself, opaque.
    for (const auto& [x, y] : {std::pair{16u, 0u}, {0u, 16u}, {31u, 16u}, {16u, 31u}, {16u, 16u}}) {
        const pixel p = at(icon, x, y);
        EXPECT_EQ(p.a, 255) << x << "," << y;
        EXPECT_GT(p.b, p.r) << "blue, not grey, at " << x << "," << y;
        EXPECT_LT(p.r + p.g + p.b, 3 * 96) << "dark at " << x << "," << y;
    }
}

TEST(DefaultWindowIcon, HasALightMonogramAcrossItsMiddleRow) {
    const auto icon = default_window_icon();
    int light_runs = 0;
    bool in_light = false;
    for (std::uint32_t x = 0; x < icon.width; ++x) {
        const pixel p = at(icon, x, 16);
        const bool light = p.a == 255 && p.r > 200 && p.g > 200 && p.b > 200;
        if (light && !in_light) ++light_runs;
        in_light = light;
    }
    EXPECT_EQ(light_runs, 2) << "the two sides of the O";
}

}  // namespace
}  // namespace ormel::manifest
