/*
 * Doubles the wait step by step and clamps the result.
 */
#include "recovery/retry_delay.h"

namespace ormel::recovery {

std::chrono::seconds retry_delay(unsigned attempt) {
    std::chrono::seconds delay = shortest_retry_delay;
    // Stopping at the cap keeps a huge attempt from overflowing: attempt 5 reaches 64, returned as
    // 60.
    for (unsigned i = 0; i < attempt && delay < longest_retry_delay; ++i) delay *= 2;
    return delay < longest_retry_delay ? delay : longest_retry_delay;
}

}  // namespace ormel::recovery
