/*
 * Runs a callable on a pthread created with a larger stack, which std::thread has no way to
 * request, and blocks until it ends.
 */
#include "shell/stack_thread.h"

namespace ormel::shell {

namespace {

void* trampoline(void* data) {
    auto* work = static_cast<std::function<void()>*>(data);
    // Nothing may unwind out of a thread's start routine.
    try {
        (*work)();
    } catch (...) {}
    return nullptr;
}

}  // namespace

std::expected<void, support::error> run_on_large_stack(std::function<void()> work, const thread_starter& start) {
    const support::error failure{"unable to create thread with 8MiB stack"};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return std::unexpected(failure);
    pthread_t thread{};
    int rc = pthread_attr_setstacksize(&attr, manifest_stack_size);
    // The thread gets a pointer to this frame's `work`, which stays alive because the join below
    // waits.
    if (rc == 0) rc = start(&thread, &attr, &trampoline, &work);
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected(failure);
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace ormel::shell
