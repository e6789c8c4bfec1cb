#include "shell/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "shell/stack_thread.h"

namespace {

using namespace ormel::shell;

TEST(task_pool, runs_every_task_off_the_calling_thread_before_it_is_destroyed) {
    std::atomic<int> ran{0};
    std::atomic<bool> on_caller{false};
    const auto caller = std::this_thread::get_id();
    {
        task_pool pool(4);
        for (int i = 0; i < 100; ++i) {
            pool.submit([&] {
                if (std::this_thread::get_id() == caller) on_caller = true;
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran.load(), 100);
    EXPECT_FALSE(on_caller.load());
}

TEST(task_pool, a_throwing_task_does_not_stop_the_others) {
    std::atomic<int> ran{0};
    {
        task_pool pool(1);
        pool.submit([] { throw std::runtime_error("lost"); });
        pool.submit([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 1);
}

TEST(large_stack, runs_the_work_on_a_thread_with_an_8_mib_stack_and_waits) {
    std::size_t stack = 0;
    std::thread::id worker;
    auto ran = run_on_large_stack([&] {
        worker = std::this_thread::get_id();
        pthread_attr_t attr;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    });
    ASSERT_TRUE(ran.has_value());
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_GE(stack, manifest_stack_size);
    EXPECT_EQ(manifest_stack_size, 8'388'608u);
}

TEST(large_stack, a_thread_that_cannot_start_is_the_fatal_message_and_nothing_runs) {
    bool ran = false;
    auto result = run_on_large_stack([&] { ran = true; },
                                     [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().description, "unable to create thread with 8MiB stack");
    EXPECT_FALSE(ran);
}

}  // namespace
