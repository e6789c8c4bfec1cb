#pragma once
// The default window icon: the picture the desktop shows for the application's windows.

#include "host/host.h"

namespace ormel::manifest {

/// The compiled-in default window icon: 32 x 32 pixels (4,096 bytes of constant data), a dark
/// blue square with rounded, fully transparent corners and a light "O" in the middle. Made at
/// build time from the 32 x 32 packaging icon. It carries no icon name: that is the
/// application's identifier, which the application adds.
[[nodiscard]] host::window_icon default_window_icon();

}  // namespace ormel::manifest
