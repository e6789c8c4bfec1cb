#pragma once
// How long an unreachable page waits before the window tries it again by itself.

#include <chrono>

namespace ormel::recovery {

inline constexpr std::chrono::seconds shortest_retry_delay{2};
inline constexpr std::chrono::seconds longest_retry_delay{60};

/// The wait before automatic retry number `attempt` (0 for the first): the shortest delay,
/// doubled with each attempt, never longer than the longest.
[[nodiscard]] std::chrono::seconds retry_delay(unsigned attempt);

}  // namespace ormel::recovery
