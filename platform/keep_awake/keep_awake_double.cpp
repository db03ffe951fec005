#include "platform/keep_awake/keep_awake_double.hpp"

namespace tarvik::platform {
namespace {

class CountedHold final : public AwakeHold {
  public:
    explicit CountedHold(std::shared_ptr<std::atomic<int>> active) : active_(std::move(active)) {
        ++*active_;
    }
    ~CountedHold() override { --*active_; }
    CountedHold(const CountedHold&) = delete;
    CountedHold& operator=(const CountedHold&) = delete;

  private:
    std::shared_ptr<std::atomic<int>> active_;
};

}  // namespace

std::unique_ptr<AwakeHold> KeepAwakeDouble::hold(const std::string& /*reason*/) {
    ++*taken_;
    return std::make_unique<CountedHold>(active_);
}

}  // namespace tarvik::platform
