#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"

namespace tarvik::tap {

// A platform status code: 0 for success reported without a result, else the platform's error number.
using PlatformStatus = std::int32_t;

// The format in which the tap delivers sound: interleaved 32-bit float frames.
struct TapStreamFormat {
    double sample_rate_hz = 0;
    std::uint32_t channels = 0;
};

// Receives what the running device delivers.
// Thread rules: called on the backend's delivery thread, one call at a time, never after `stop_device`
// returns.
class TapSink {
  public:
    // One input cycle of `interleaved` frames in the tap's format.
    virtual void on_audio(std::span<const float> interleaved) = 0;
    // The device failed while running; no more audio follows.
    virtual void on_device_failed(std::string_view message) = 0;

  protected:
    ~TapSink() = default;
};

// The system-audio tap of the platform, taken in the helper's set-up steps: the default output, a private tap
// of what it plays (mixed down to one channel), the device that runs the tap, its format, the I/O hook,
// start, and the stop and destruction in reverse order. Each step is called at most once, in this order; a
// destroy call is made only for a step that succeeded. Destroying the backend releases whatever is left.
//
// Thread rules: every call except the sink's comes from the helper's main thread.
class TapBackend {
  public:
    virtual ~TapBackend() = default;

    // The unique id of the system's default output device; when there is none or it is unreadable, a text
    // that tells why (no audio server, one that does not answer, no default output).
    virtual Result<std::string> default_output_device() = 0;
    virtual std::expected<void, PlatformStatus> create_tap() = 0;
    virtual std::expected<void, PlatformStatus> create_device() = 0;
    virtual std::optional<TapStreamFormat> tap_format() = 0;
    // Arranges for the device's input cycles to reach `sink` once started.
    virtual std::expected<void, PlatformStatus> create_io(TapSink& sink) = 0;
    virtual std::expected<void, PlatformStatus> start_device() = 0;
    // When it returns, no sink call is running and none follows.
    virtual void stop_device() = 0;
    virtual void destroy_io() = 0;
    virtual void destroy_device() = 0;
    virtual void destroy_tap() = 0;
};

}  // namespace tarvik::tap
