#pragma once

#include <chrono>
#include <cstdint>

namespace tarvik::transport {

// Reconnect delays grow from the base, doubling per attempt up to the cap; each is then spread over
// 80 % to 120 % so that many clients dropped together do not come back in step.
constexpr std::uint32_t backoff_exponent_limit = 16;
constexpr std::uint32_t backoff_jitter_steps = 401;  // per-mille values 800..1200

// The delay before reconnect number `attempt` (0 for the first back-off since a stable connection),
// with `jitter` in 0..400 choosing the spread. Pure: the caller draws the jitter.
std::chrono::nanoseconds backoff_delay(std::chrono::nanoseconds base, std::chrono::nanoseconds cap,
                                       std::uint32_t attempt, std::uint32_t jitter);

// A uniform jitter value in 0..400.
std::uint32_t draw_backoff_jitter();

}  // namespace tarvik::transport
