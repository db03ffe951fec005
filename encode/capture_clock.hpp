// The pipeline's current audio time in milliseconds since the mixer started, shared with the session task.
//
// Threads: every copy points at one value. Only the pipeline thread (through the mixer) stores; the session
// task loads. Relaxed stores and loads suffice: nothing else is ordered through it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarvik::encode {

using CaptureClock = std::shared_ptr<std::atomic<std::uint64_t>>;

inline CaptureClock make_capture_clock() {
    return std::make_shared<std::atomic<std::uint64_t>>(0);
}

}  // namespace tarvik::encode
