#include "shell/task_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ormel::shell {

struct task_pool::impl {
    explicit impl(unsigned max) : max_threads(std::max(1u, max)) {}

    const unsigned max_threads;
    std::mutex lock;
    std::condition_variable work_ready;
    std::deque<task> queue;
    unsigned idle = 0;
    bool stopping = false;
    // Last member: the workers are joined before the queue and the lock they use go away.
    std::vector<std::jthread> workers;

    void work() {
        std::unique_lock guard(lock);
        for (;;) {
            ++idle;
            work_ready.wait(guard, [this] { return stopping || !queue.empty(); });
            --idle;
            // Stopping still runs whatever was submitted before.
            if (queue.empty()) return;
            task next = std::move(queue.front());
            queue.pop_front();
            guard.unlock();
            try {
                next();
            } catch (...) {
                // A task answers through its own responder; one that throws has nobody to tell.
            }
            guard.lock();
        }
    }
};

task_pool::task_pool(unsigned max_threads) : m_impl(std::make_unique<impl>(max_threads)) {}

task_pool::~task_pool() {
    {
        std::lock_guard guard(m_impl->lock);
        m_impl->stopping = true;
    }
    m_impl->work_ready.notify_all();
    // Joining here, while the queue and the lock still exist.
    m_impl->workers.clear();
}

void task_pool::submit(task work) {
    {
        std::lock_guard guard(m_impl->lock);
        m_impl->queue.push_back(std::move(work));
        // Workers start on demand, so an idle pool costs no threads at start-up.
        if (m_impl->idle < m_impl->queue.size() && m_impl->workers.size() < m_impl->max_threads) {
            m_impl->workers.emplace_back([this] { m_impl->work(); });
        }
    }
    m_impl->work_ready.notify_one();
}

unsigned task_pool::default_size() { return std::max(2u, std::thread::hardware_concurrency()); }

}  // namespace ormel::shell
