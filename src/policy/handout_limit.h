#pragma once
// How many addresses a page may hand to the desktop without the user asking: a page that opens
// windows or frames on other hosts from its own scripts would otherwise start the user's browser
// again and again, on every load.

#include <chrono>
#include <cstddef>
#include <optional>

namespace ormel::policy {

class handout_limit {
public:
    using clock = std::chrono::steady_clock;

    /// No hand-out without a user gesture comes sooner than this after the one before.
    static constexpr clock::duration spacing = std::chrono::seconds(2);

    /// Whether an address may be handed out at `now` for a request made with or without a user
    /// gesture; a yes is recorded, a no is counted as held back. With a gesture the answer is
    /// always yes. Without one: at most once per document, and not within `spacing` of the last
    /// hand-out.
    [[nodiscard]] bool admit(bool user_gesture, clock::time_point now);

    /// A new document has started in the window: returns how many addresses the one before held
    /// back, and starts counting afresh.
    [[nodiscard]] std::size_t start_document();

private:
    std::optional<clock::time_point> m_last_handout;
    bool m_handed_out_without_gesture = false;
    std::size_t m_held_back = 0;
};

}  // namespace ormel::policy
