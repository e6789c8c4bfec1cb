#pragma once
// The shell's pool of worker threads for asynchronous work (scheme requests, event commands).
// Answers go back to the main thread through the host's post().

#include <functional>
#include <memory>

namespace ormel::shell {

class task_pool {
public:
    using task = std::move_only_function<void()>;

    /// A pool of at most `max_threads` workers, started on demand.
    explicit task_pool(unsigned max_threads);
    /// Runs every task already submitted, then stops the workers.
    ~task_pool();

    task_pool(const task_pool&) = delete;
    task_pool& operator=(const task_pool&) = delete;

    /// Runs `work` on a worker thread. Callable from any thread. An exception that escapes a task
    /// is dropped with the task: nothing unwinds into the pool's threads.
    void submit(task work);

    /// The default size: the processor count, at least two.
    [[nodiscard]] static unsigned default_size();

private:
    struct impl;
    std::unique_ptr<impl> m_impl;
};

}  // namespace ormel::shell
