#pragma once

// A bounded set of named worker threads for short blocking jobs, such as the page's asynchronous commands: a
// burst of jobs waits in a queue instead of starting a thread each.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::platform {

// Runs posted jobs in the order posted on at most `max_threads` threads named `name`. A thread starts only
// when a job finds every thread busy, so an idle program holds none. The destructor runs the jobs still
// queued, then joins the threads.
//
// Threads: `post` from any thread, also from a job.
class TaskPool {
  public:
    TaskPool(std::string name, std::size_t max_threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void post(std::function<void()> job);

  private:
    void work();

    const std::string name_;
    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable job_queued_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace tarvik::platform
