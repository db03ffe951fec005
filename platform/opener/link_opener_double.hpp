#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/opener/link_opener.hpp"

namespace tarvik::platform {

// In-memory double of the link opener for tests: records every URL it is asked to open. Thread-safe.
class LinkOpenerDouble final : public LinkOpener {
  public:
    Result<void> open_url(std::string_view url) override {
        std::lock_guard lock(mutex_);
        opened_.emplace_back(url);
        if (failure_) {
            return std::unexpected(*failure_);
        }
        return {};
    }
    void set_failure(std::optional<std::string> error_text) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(error_text);
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    std::optional<std::string> failure_;
};

}  // namespace tarvik::platform
