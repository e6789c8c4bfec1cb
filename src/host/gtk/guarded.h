#pragma once
// The one rule of every C callback of the adapter: no exception unwinds through GLib, GTK or
// WebKit. Each callback body runs inside guarded(); a failure becomes the callback's fallback
// answer (a denial, a "not handled", nothing at all).

#include <utility>

namespace ormel::host::gtk {

/// Runs `body` and returns what it returns, or `fallback` when it throws.
template <typename R, typename F>
[[nodiscard]] R guarded(R fallback, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return fallback;
    }
}

/// Runs `body`; whatever it throws ends there.
template <typename F>
void guarded(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
        // A callback without an answer has nobody to report to; the loop goes on.
    }
}

}  // namespace ormel::host::gtk
