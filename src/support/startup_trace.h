#pragma once
// Start-up stage stamps for measuring the path to the first paint. Built in only with the CMake
// option ORMEL_STARTUP_TRACE; otherwise stage() does nothing.

#include <string_view>

namespace ormel::support::trace {

/// Writes "ormel-startup <CLOCK_MONOTONIC microseconds> <name>" to standard error.
void stage(std::string_view name) noexcept;

}  // namespace ormel::support::trace
