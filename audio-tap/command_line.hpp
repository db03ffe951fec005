#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include "audio-capture/capture_events.hpp"

namespace tarvik::tap {

// What the command line asks for. Values are kept as read; their meaning is given by the functions below.
struct TapOptions {
    double seconds = 0;  // "--seconds": time limit; 0, negative, NaN or infinite: none
    double target_rate_hz = capture::kSampleRateHz;  // "--rate": sample rate of the PCM16 on stdout
};

// Reads the arguments after the program name, front to back: "--seconds" and "--rate" take the next argument
// as their value; any other argument is skipped on its own; a later option wins. A value that is not wholly a
// number in the C locale (strtod's forms, hexadecimal floats included) leaves the default. An option given as
// the last argument, without a value, is ignored.
TapOptions parse_command_line(std::span<const std::string_view> args);

// The longest time limit a timer is armed for; longer limits are clamped to it.
inline constexpr std::chrono::seconds max_time_limit{std::chrono::days{365}};

// The time limit that `seconds` asks for: none for 0, negative, NaN and infinite values; clamped to
// `max_time_limit`; otherwise rounded up to whole nanoseconds so that a tiny positive value still stops.
std::optional<std::chrono::nanoseconds> time_limit(double seconds);

}  // namespace tarvik::tap
