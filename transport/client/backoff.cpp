#include "transport/client/backoff.hpp"

#include <algorithm>
#include <limits>
#include <random>

namespace tarvik::transport {

std::chrono::nanoseconds backoff_delay(std::chrono::nanoseconds base, std::chrono::nanoseconds cap,
                                       std::uint32_t attempt, std::uint32_t jitter) {
    using Rep = std::chrono::nanoseconds::rep;
    const std::uint32_t exponent = std::min(attempt, backoff_exponent_limit);
    const Rep base_ns = std::max<Rep>(base.count(), 0);
    const Rep factor = Rep{1} << exponent;
    const Rep doubled_ns = base_ns > std::numeric_limits<Rep>::max() / factor
                               ? std::numeric_limits<Rep>::max()
                               : base_ns * factor;
    const Rep capped_ns = std::min(doubled_ns, std::max<Rep>(cap.count(), 0));
    const double per_mille = 800.0 + static_cast<double>(std::min(jitter, backoff_jitter_steps - 1));
    const double seconds = static_cast<double>(capped_ns) / 1e9 * per_mille / 1000.0;
    return std::chrono::nanoseconds(static_cast<Rep>(seconds * 1e9));
}

std::uint32_t draw_backoff_jitter() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<std::uint32_t>(0, backoff_jitter_steps - 1)(generator);
}

}  // namespace tarvik::transport
