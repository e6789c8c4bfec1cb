#pragma once
// How the window answers the loss of its page's web process: it loads the page again after a
// short pause, unless the process has ended too often lately without the user doing anything, in
// which case the window stops and shows its own page instead (a page that takes its process down
// on every load would otherwise reload forever).

#include <chrono>
#include <cstddef>
#include <deque>

namespace ormel::recovery {

class crash_bound {
public:
    using clock = std::chrono::steady_clock;

    /// Ends that stop the reloading when they all fall within `span`.
    static constexpr std::size_t limit = 3;
    static constexpr clock::duration span = std::chrono::seconds(30);
    /// The pause before a reload: the engine is not asked to load while its replacement process
    /// is still starting.
    static constexpr clock::duration reload_delay = std::chrono::milliseconds(500);

    enum class action { reload, show_stopped_page };

    /// The web process ended at `now`: reload, or stop and show the window's own page. An end
    /// that comes while the last `limit` ends still fall within `span` stops again; the user's
    /// action, or a quiet `span`, lets the next end reload.
    [[nodiscard]] action on_process_ended(clock::time_point now);

    /// The user loaded or reloaded a page: the count starts afresh.
    void on_user_acted() { m_ends.clear(); }

private:
    std::deque<clock::time_point> m_ends;
};

}  // namespace ormel::recovery
