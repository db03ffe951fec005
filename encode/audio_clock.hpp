// The clock that decides how many 100 ms chunks of lecture audio are due, whether or not samples arrived.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tarvik::encode {

class AudioClock {
  public:
    virtual ~AudioClock() = default;
    // Whole milliseconds since the clock's instant.
    virtual std::uint64_t clock_elapsed_ms() const = 0;
};

// Monotonic time from the moment of construction. It stands still while the computer sleeps, so a suspended
// lecture resumes without a burst of silent chunks for the time asleep.
class MonotonicAudioClock final : public AudioClock {
  public:
    MonotonicAudioClock();
    std::uint64_t clock_elapsed_ms() const override;

  private:
    std::chrono::steady_clock::time_point instant_;
};

// A clock that moves only when told to; for tests. Safe to set from one thread while another reads it.
class ManualAudioClock final : public AudioClock {
  public:
    std::uint64_t clock_elapsed_ms() const override { return elapsed_ms_.load(); }
    void set_elapsed_ms(std::uint64_t elapsed_ms) { elapsed_ms_.store(elapsed_ms); }
    void advance_ms(std::uint64_t step_ms) { elapsed_ms_.fetch_add(step_ms); }

  private:
    std::atomic<std::uint64_t> elapsed_ms_{0};
};

}  // namespace tarvik::encode
