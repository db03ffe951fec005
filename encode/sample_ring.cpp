#include "encode/sample_ring.hpp"

#include <algorithm>

namespace tarvik::encode {

SampleRing::SampleRing(std::size_t limit_samples) : storage_(limit_samples) {}

std::size_t SampleRing::push_bounded(std::span<const std::int16_t> samples) {
    const std::size_t limit = storage_.size();
    std::size_t dropped = 0;
    if (samples.size() >= limit) {
        dropped = size_ + samples.size() - limit;
        samples = samples.last(limit);
        head_ = 0;
        size_ = 0;
    }
    const std::size_t overflow = size_ + samples.size() > limit ? size_ + samples.size() - limit : 0;
    head_ = (head_ + overflow) % limit;
    size_ -= overflow;
    dropped += overflow;

    std::size_t tail = (head_ + size_) % limit;
    while (!samples.empty()) {
        const std::size_t run = std::min(samples.size(), limit - tail);
        std::copy_n(samples.begin(), run, storage_.begin() + static_cast<std::ptrdiff_t>(tail));
        samples = samples.subspan(run);
        size_ += run;
        tail = (tail + run) % limit;
    }
    return dropped;
}

std::size_t SampleRing::take_front(std::span<std::int16_t> out) {
    const std::size_t limit = storage_.size();
    const std::size_t count = std::min(out.size(), size_);
    std::size_t copied = 0;
    while (copied < count) {
        const std::size_t run = std::min(count - copied, limit - head_);
        std::copy_n(storage_.begin() + static_cast<std::ptrdiff_t>(head_), run,
                    out.begin() + static_cast<std::ptrdiff_t>(copied));
        copied += run;
        head_ = (head_ + run) % limit;
    }
    size_ -= count;
    return count;
}

void SampleRing::clear() {
    head_ = 0;
    size_ = 0;
}

}  // namespace tarvik::encode
