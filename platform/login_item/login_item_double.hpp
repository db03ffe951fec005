#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/login_item/login_item.hpp"

namespace tarvik::platform {

// In-memory double of the login item for tests: a flag, a call log, an injectable failure and a gate that
// holds every call until opened (to put calls in flight at the same time). Thread-safe.
class LoginItemDouble final : public LoginItem {
  public:
    Result<bool> is_registered() override;
    Result<void> register_at_login() override;
    Result<void> unregister_at_login() override;

    void set_failure(std::optional<std::string> error_text);
    // Closed: calls wait inside the item until it is opened again.
    void set_gate_open(bool open);
    // "is_registered", "register", "unregister" in the order the calls entered the item.
    std::vector<std::string> calls() const;
    bool registered() const;

  private:
    Result<void> enter(const char* call);

    mutable std::mutex mutex_;
    std::condition_variable gate_changed_;
    bool gate_open_ = true;
    bool registered_ = false;
    std::optional<std::string> failure_;
    std::vector<std::string> calls_;
};

}  // namespace tarvik::platform
