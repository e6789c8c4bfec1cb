/*
 * Decides from a flag that each new document clears and a time that outlives it.
 */
#include "policy/handout_limit.h"

#include <utility>

namespace ormel::policy {

bool handout_limit::admit(bool user_gesture, clock::time_point now) {
    if (!user_gesture) {
        const bool too_soon = m_last_handout && now - *m_last_handout < spacing;
        if (m_handed_out_without_gesture || too_soon) {
            ++m_held_back;
            return false;
        }
        m_handed_out_without_gesture = true;
    }
    // A hand-out with a gesture counts too: a script's request one second later is refused.
    m_last_handout = now;
    return true;
}

std::size_t handout_limit::start_document() {
    m_handed_out_without_gesture = false;
    return std::exchange(m_held_back, 0);
}

}  // namespace ormel::policy
