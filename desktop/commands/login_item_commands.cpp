#include "desktop/commands/login_item_commands.hpp"

#include <pthread.h>

namespace tarvik::commands {

LoginItemCommands::LoginItemCommands(std::shared_ptr<platform::LoginItem> item)
    : item_(std::move(item)), worker_([this] { run_jobs(); }) {}

LoginItemCommands::~LoginItemCommands() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    job_added_.notify_one();
    worker_.join();
}

void LoginItemCommands::get(GetAnswer answer) {
    enqueue([this, answer = std::move(answer)] { answer(item_->is_registered()); });
}

void LoginItemCommands::set(bool on, SetAnswer answer) {
    enqueue([this, on, answer = std::move(answer)] {
        answer(on ? item_->register_at_login() : item_->unregister_at_login());
    });
}

void LoginItemCommands::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    job_added_.notify_one();
}

void LoginItemCommands::run_jobs() {
    pthread_setname_np(pthread_self(), "tv-login-item");
    std::unique_lock lock(mutex_);
    while (true) {
        job_added_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            return;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace tarvik::commands
