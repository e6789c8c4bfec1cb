#include "shell/task_pool.h"

#include <glib.h>

#include <algorithm>

namespace ormel::shell {

struct task_pool::impl {
    GThreadPool* pool = nullptr;

    static void run(gpointer data, gpointer /*user_data*/) {
        std::unique_ptr<task> work(static_cast<task*>(data));
        try {
            (*work)();
        } catch (...) {
            // A task answers through its own responder; one that throws has nobody to tell.
        }
    }
};

task_pool::task_pool(unsigned max_threads) : m_impl(std::make_unique<impl>()) {
    // Not exclusive: GLib starts workers on demand and shares idle ones, so an idle pool costs
    // no threads at start-up.
    m_impl->pool = g_thread_pool_new(&impl::run, nullptr, static_cast<gint>(std::max(1u, max_threads)),
                                     FALSE, nullptr);
}

task_pool::~task_pool() {
    g_thread_pool_free(m_impl->pool, FALSE, TRUE);
}

void task_pool::submit(task work) {
    auto* boxed = new task(std::move(work));
    // Non-exclusive pools never fail to push.
    g_thread_pool_push(m_impl->pool, boxed, nullptr);
}

unsigned task_pool::default_size() {
    return std::max(2u, g_get_num_processors());
}

}  // namespace ormel::shell
