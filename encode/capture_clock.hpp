// The pipeline's current audio time in milliseconds since the mixer started, shared with the session task.
//
// Threads: copies share one value. Only the pipeline thread (through the mixer) stores; the session task
// loads. Stores and loads are plain atomic operations with no ordering beyond the value itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarvik::encode {

class CaptureClock {
  public:
    CaptureClock() : value_ms_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

    std::uint64_t load_ms() const { return value_ms_->load(std::memory_order_relaxed); }
    void store_ms(std::uint64_t value_ms) { value_ms_->store(value_ms, std::memory_order_relaxed); }

  private:
    std::shared_ptr<std::atomic<std::uint64_t>> value_ms_;
};

}  // namespace tarvik::encode
