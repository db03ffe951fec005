#include "encode/audio_clock.hpp"

namespace tarvik::encode {

// libstdc++'s steady_clock reads CLOCK_MONOTONIC, which does not count time spent suspended.
MonotonicAudioClock::MonotonicAudioClock() : instant_(std::chrono::steady_clock::now()) {}

std::uint64_t MonotonicAudioClock::clock_elapsed_ms() const {
    const auto elapsed = std::chrono::steady_clock::now() - instant_;
    if (elapsed.count() < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace tarvik::encode
