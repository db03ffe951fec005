// In-memory keep-awake for tests: counts the holds taken and released.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/keep_awake/keep_awake.hpp"

namespace tarvik::platform {

class KeepAwakeDouble final : public KeepAwake {
  public:
    std::unique_ptr<AwakeHold> hold(const std::string& reason) override;

    int holds_taken() const { return taken_->load(); }
    int holds_active() const { return active_->load(); }

  private:
    std::shared_ptr<std::atomic<int>> taken_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> active_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace tarvik::platform
