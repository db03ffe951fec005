#include "platform/base/thread/task_pool.hpp"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <mutex>
#include <set>

#include "platform/base/thread/named_thread.hpp"

namespace tarvik::platform {
namespace {

TEST(TaskPool, ABurstOfBlockingJobsWaitsForTheBoundedThreadsAndEveryJobRuns) {
    constexpr int kJobs = 300;
    std::latch release(1);
    std::atomic<int> ran{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::set<std::string> names;
    {
        TaskPool pool("tv-test-pool", 4);
        for (int i = 0; i < kJobs; ++i) {
            pool.post([&] {
                release.wait();
                {
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                    names.insert(current_thread_name());
                }
                ++ran;
            });
        }
        release.count_down();
    }  // the destructor runs what is still queued
    EXPECT_EQ(ran, kJobs);
    EXPECT_LE(threads.size(), 4u);
    EXPECT_EQ(names, std::set<std::string>{"tv-test-pool"});
}

TEST(TaskPool, AJobMayPostAnother) {
    std::latch done(1);
    TaskPool pool("tv-test-pool", 1);
    pool.post([&] { pool.post([&] { done.count_down(); }); });
    done.wait();
}

}  // namespace
}  // namespace tarvik::platform
