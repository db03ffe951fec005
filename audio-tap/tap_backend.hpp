#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"

namespace tarvik::tap {

// Receives what the running tap delivers.
// Thread rules: called on the backend's delivery thread, one call at a time, never after `stop` returns.
class TapSink {
  public:
    // One input cycle: mono 32-bit float samples at the tap's rate, native-endian, as the audio server
    // delivered them (not necessarily aligned for float).
    virtual void on_audio(std::span<const std::byte> samples) = 0;
    // The tap failed while running; no more audio follows.
    virtual void on_device_failed(std::string_view message) = 0;

  protected:
    ~TapSink() = default;
};

// The system-audio tap of the platform: what every program plays on the default output, mixed down to one
// channel of 32-bit float samples. The calls come at most once each, in this order: find the default output,
// open its tap (not yet delivering), start delivery, stop. Destroying the backend releases whatever is left.
//
// Thread rules: every call except the sink's comes from the helper's main thread.
class TapBackend {
  public:
    virtual ~TapBackend() = default;

    // The unique id of the system's default output device; when there is none or it is unreadable, a text
    // that tells why (no audio server, one that does not answer, no default output).
    virtual Result<std::string> default_output_device() = 0;
    // Opens the tap of that output; gives the rate of its samples in Hz.
    virtual Result<std::uint32_t> open_tap() = 0;
    // Starts delivering the tap's samples to `sink`.
    virtual Result<void> start(TapSink& sink) = 0;
    // When it returns, no sink call is running and none follows.
    virtual void stop() = 0;
};

}  // namespace tarvik::tap
