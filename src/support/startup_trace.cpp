#include "support/startup_trace.h"

#ifdef ORMEL_STARTUP_TRACE
#include <cstdio>
#include <ctime>
#endif

namespace ormel::support::trace {

void stage([[maybe_unused]] std::string_view name) noexcept {
#ifdef ORMEL_STARTUP_TRACE
    // The raw monotonic clock, so that a benchmark can subtract its own spawn stamp.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long micros = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    std::fprintf(stderr, "ormel-startup %lld %.*s\n", micros, static_cast<int>(name.size()), name.data());
#endif
}

}  // namespace ormel::support::trace
