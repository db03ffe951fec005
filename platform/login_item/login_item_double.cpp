#include "platform/login_item/login_item_double.hpp"

namespace tarvik::platform {

Result<void> LoginItemDouble::enter(const char* call) {
    std::unique_lock lock(mutex_);
    calls_.emplace_back(call);
    gate_changed_.wait(lock, [this] { return gate_open_; });
    if (failure_) {
        return std::unexpected(*failure_);
    }
    return {};
}

Result<bool> LoginItemDouble::is_registered() {
    if (auto entered = enter("is_registered"); !entered) {
        return std::unexpected(entered.error());
    }
    std::lock_guard lock(mutex_);
    return registered_;
}

Result<void> LoginItemDouble::register_at_login() {
    auto entered = enter("register");
    if (entered) {
        std::lock_guard lock(mutex_);
        registered_ = true;
    }
    return entered;
}

Result<void> LoginItemDouble::unregister_at_login() {
    auto entered = enter("unregister");
    if (entered) {
        std::lock_guard lock(mutex_);
        registered_ = false;
    }
    return entered;
}

void LoginItemDouble::set_failure(std::optional<std::string> error_text) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error_text);
}

void LoginItemDouble::set_gate_open(bool open) {
    {
        std::lock_guard lock(mutex_);
        gate_open_ = open;
    }
    gate_changed_.notify_all();
}

std::vector<std::string> LoginItemDouble::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool LoginItemDouble::registered() const {
    std::lock_guard lock(mutex_);
    return registered_;
}

}  // namespace tarvik::platform
