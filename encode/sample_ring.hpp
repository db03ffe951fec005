// A bounded first-in first-out store of 16-bit samples: one per audio source in front of the mixer.
//
// Threads: owned by the mixer; no locking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik::encode {

// 2 s at 16 kHz: a source that runs that far ahead of the clock loses its oldest samples.
inline constexpr std::size_t kRingLimitSamples = 32000;

class SampleRing {
  public:
    explicit SampleRing(std::size_t limit_samples = kRingLimitSamples);

    // Appends the samples, then drops samples from the front until at most the limit remain; returns how many
    // samples were dropped (the given ones included, when they alone exceed the limit).
    std::size_t push_bounded(std::span<const std::int16_t> samples);
    // Moves up to out.size() of the oldest samples into out; returns how many. The rest of out is untouched.
    std::size_t take_front(std::span<std::int16_t> out);
    void clear();
    std::size_t size() const { return size_; }

  private:
    std::vector<std::int16_t> storage_;  // circular: size_ samples from head_
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace tarvik::encode
