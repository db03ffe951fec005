#include "platform/base/thread/task_pool.hpp"

#include "platform/base/thread/named_thread.hpp"

namespace tarvik::platform {

TaskPool::TaskPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    job_queued_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void TaskPool::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size() && threads_.size() < max_threads_) {
            // A thread that cannot start leaves the job to the threads there are (or to the next start).
            if (auto started = start_named_thread(name_, [this] { work(); })) {
                threads_.push_back(std::move(*started));
            }
        }
    }
    job_queued_.notify_one();
}

void TaskPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        job_queued_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        --idle_;
        if (jobs_.empty()) {
            return;  // stopping, and nothing left to run
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace tarvik::platform
