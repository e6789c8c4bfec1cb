#include "recovery/crash_bound.h"

namespace ormel::recovery {

crash_bound::action crash_bound::on_process_ended(clock::time_point now) {
    m_ends.push_back(now);
    while (m_ends.size() > limit) m_ends.pop_front();
    // Only the last `limit` ends matter: they stop the reloading when the oldest of them is
    // recent enough.
    if (m_ends.size() == limit && now - m_ends.front() <= span) return action::show_stopped_page;
    return action::reload;
}

}  // namespace ormel::recovery
