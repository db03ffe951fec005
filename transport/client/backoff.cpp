#include "transport/client/backoff.hpp"

#include <algorithm>
#include <random>

namespace tarvik::transport {

std::chrono::nanoseconds backoff_delay(std::chrono::nanoseconds base, std::chrono::nanoseconds cap,
                                       std::uint32_t attempt, std::uint32_t jitter) {
    using std::chrono::nanoseconds;
    const std::uint32_t exponent = std::min(attempt, backoff_exponent_limit);
    const nanoseconds from = std::max(base, nanoseconds::zero());
    const nanoseconds::rep factor = nanoseconds::rep{1} << exponent;
    // The doubling stops at the largest duration rather than overflowing.
    const nanoseconds doubled = from > nanoseconds::max() / factor ? nanoseconds::max() : from * factor;
    const nanoseconds capped = std::min(doubled, std::max(cap, nanoseconds::zero()));
    const double per_mille = 800.0 + static_cast<double>(std::min(jitter, backoff_jitter_steps - 1));
    // Spread in seconds as a double: a nanosecond count times 1200 may not fit 64 bits.
    const std::chrono::duration<double> spread = std::chrono::duration<double>(capped) * per_mille / 1000.0;
    return std::chrono::duration_cast<nanoseconds>(spread);
}

std::uint32_t draw_backoff_jitter() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<std::uint32_t>(0, backoff_jitter_steps - 1)(generator);
}

}  // namespace tarvik::transport
