#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace tarvik::transport {

// Session time = local audio time + the service's timeline offset. The offset comes from the service,
// so the sum saturates instead of wrapping.
inline std::uint64_t session_time_ms(std::uint64_t local_ms,
                                     std::optional<std::uint64_t> timeline_offset_ms) {
    const std::uint64_t offset = timeline_offset_ms.value_or(0);
    return local_ms > std::numeric_limits<std::uint64_t>::max() - offset
               ? std::numeric_limits<std::uint64_t>::max()
               : local_ms + offset;
}

}  // namespace tarvik::transport
