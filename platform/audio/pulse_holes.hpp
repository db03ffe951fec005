// Audio that a PulseAudio record stream lost, logged with its length through a rate limit: the holes the
// server marks in the stream (which the stream fills with silence), and the time the stream's source was
// suspended (by the server, another program or `pactl suspend-source`), during which it delivers nothing.
//
// Threads: the callbacks run on the main loop's thread; watch and unwatch need the loop's lock.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/log/log.hpp"

namespace tarvik::platform {

class PulseHoleLog {
  public:
    PulseHoleLog(Log log, std::string what) : holes_(log, LogLevel::warning, std::move(what)) {}

    void watch(pa_stream* stream);
    void unwatch(pa_stream* stream);
    // One peeked fragment: a null `data` with `bytes` is a hole of that size.
    void peeked(pa_stream* stream, const void* data, std::size_t bytes);

  private:
    static void on_suspended(pa_stream* stream, void* self);

    RateLimitedLog holes_;
    std::optional<std::chrono::steady_clock::time_point> suspended_since_;
};

}  // namespace tarvik::platform
