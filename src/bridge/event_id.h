#pragma once
// Event ids: one number per page listener, unique across every web view for the life of the
// process.

#include <atomic>
#include <cstdint>

namespace ormel::bridge {

/// Hands out event ids from 0 upwards, one per call, from any thread; after 2^32 ids it starts
/// again at 0.
class event_id_counter {
public:
    [[nodiscard]] std::uint32_t next() { return m_next.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> m_next{0};
};

/// The process's one counter, which every `listen` draws from.
[[nodiscard]] event_id_counter& process_event_ids();

}  // namespace ormel::bridge
