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
    // Requested size of one delivered block. 30 ms keeps the callback thread near 45 wake-ups a second (the
    // blocks plus the server's timing updates) and adds at most 10 ms to the lecture delay over 20 ms.
    std::uint32_t fragment_ms = 30;
};
std::shared_ptr<AudioDevices> make_pulse_audio_devices(PulseOptions options = {});

}  // namespace tarvik::platform
