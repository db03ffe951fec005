#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::tap {

// The event lines of the helper's standard error, each a compact JSON object without its line feed.
// Integral numbers are written as JSON integers.
std::string ready_event(double tap_rate_hz, std::uint32_t tap_channels, double output_rate_hz,
                        std::string_view output_device_uid);
std::string level_event(float peak, std::int64_t frames);
// With a status, the event also carries "status" and its "code" (`four_cc`).
std::string error_event(std::string_view message, std::optional<std::int32_t> status = std::nullopt);
std::string stopped_event(std::int64_t frames);

// Writes event lines to a file descriptor, each line (JSON text and line feed) in one piece.
// Thread rules: `emit` may be called from any thread; lines never interleave.
class EventLog {
  public:
    explicit EventLog(int fd) : fd_(fd) {}

    // A failed write (the reader has gone) is ignored: events are reports, and the helper goes on.
    void emit(std::string_view event);

  private:
    int fd_;
    std::mutex write_mutex_;
};

}  // namespace tarvik::tap
