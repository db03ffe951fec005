#pragma once

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/login_item/login_item.hpp"

namespace tarvik::commands {

// Bodies of login_item_get and login_item_set. Calls return at once; the work runs on the object's own
// thread "tv-login-item", one call at a time in the order the calls were made, so two toggles in flight end
// with the later one in force. Each answer is handed to its callback on that thread. Callable from any
// thread; the destructor finishes the calls already made and then joins the thread.
class LoginItemCommands {
  public:
    using GetAnswer = std::function<void(std::expected<bool, std::string>)>;
    using SetAnswer = std::function<void(std::expected<void, std::string>)>;

    explicit LoginItemCommands(std::shared_ptr<platform::LoginItem> item);
    ~LoginItemCommands();
    LoginItemCommands(const LoginItemCommands&) = delete;
    LoginItemCommands& operator=(const LoginItemCommands&) = delete;

    // Answers true when the program is registered to start at login; errors are the login item's own text.
    void get(GetAnswer answer);
    // Registers (on) or unregisters (off) the program; errors are the login item's own text.
    void set(bool on, SetAnswer answer);

  private:
    void enqueue(std::function<void()> job);
    void run_jobs();

    std::shared_ptr<platform::LoginItem> item_;
    std::mutex mutex_;
    std::condition_variable job_added_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tarvik::commands
