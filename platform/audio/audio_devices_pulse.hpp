// The audio devices on Linux: PulseAudio, or PipeWire through pipewire-pulse.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_devices.hpp"

namespace tarvik::platform {

// `server` empty means the usual lookup (PULSE_SERVER, then
// the user's socket). Every wait on the server is bounded by `reply_timeout_ms`; past it the call fails with
// HostNotAvailable instead of blocking the caller.
struct PulseOptions {
    std::string server;
    std::uint32_t reply_timeout_ms = 5000;
    // Requested size of one delivered block, which sets how often the callback thread wakes; a wake-up costs
    // about as much as converting its audio. 40 ms keeps the thread near 25 wake-ups a second on PulseAudio
    // and PipeWire alike (30 ms: 40 to 70) within the lecture's delay target
    // (scripts/bench.d/lecture-cost.sh).
    std::uint32_t fragment_ms = 40;
};
std::shared_ptr<AudioDevices> make_pulse_audio_devices(PulseOptions options = {});

}  // namespace tarvik::platform
