#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::tap {

// The event lines of the helper's standard error, each a compact JSON object without its line feed, "type"
// first. Integral numbers are written as JSON integers. Nothing when a text is not valid UTF-8 (no JSON can
// carry it).
std::optional<std::string> ready_event(double tap_rate_hz, std::uint32_t tap_channels, double output_rate_hz,
                                       std::string_view output_device_uid);
std::optional<std::string> level_event(float peak, std::int64_t frames);
// With a detail, the event also carries "detail": what failed, as the audio server or the converter said it.
// The Linux tap has no platform status, so "status" and "code" are never written.
std::optional<std::string> error_event(std::string_view message, std::string_view detail = {});
std::optional<std::string> stopped_event(std::int64_t frames);

// Writes event lines to a file descriptor, each line (JSON text and line feed) in one piece.
// Thread rules: `emit` may be called from any thread; lines never interleave.
class EventLog {
  public:
    explicit EventLog(int fd) : fd_(fd) {}

    // Writes the event's line; an event that could not be serialized is dropped. A failed write (the reader
    // has gone) is ignored: events are reports, and the helper goes on.
    void emit(const std::optional<std::string>& event);

  private:
    int fd_;
    std::mutex write_mutex_;
};

}  // namespace tarvik::tap
