#pragma once
// Running one piece of start-up work on a thread with a large stack, and waiting for it.

#include <pthread.h>

#include <cstddef>
#include <expected>
#include <functional>

#include "support/error.h"

namespace ormel::shell {

/// The stack size of the manifest's construction thread: 8 MiB.
inline constexpr std::size_t manifest_stack_size = 8 * 1024 * 1024;

/// Starts a thread; pthread_create by default, replaceable to exercise the failure path.
using thread_starter = std::function<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>;

/// Runs `work` on a new thread with an 8 MiB stack and waits until it has finished. Fails with
/// "unable to create thread with 8MiB stack" when the thread cannot be started; `work` has then
/// not run.
[[nodiscard]] std::expected<void, support::error> run_on_large_stack(std::function<void()> work,
                                                                     const thread_starter& start = pthread_create);

}  // namespace ormel::shell
