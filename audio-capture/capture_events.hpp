// The vocabulary every source of lecture audio speaks: which source it is, what it reports while it runs, why
// it could not be opened, and the commands its capture thread obeys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik::capture {

// The one sample rate of lecture audio, from capture through the mixer to the Opus encoder and the tap
// helper.
inline constexpr std::uint32_t kSampleRateHz = 16000;

// Where audio comes from. Its text names capture threads ("tv-capture-Mic") and appears in notices.
enum class CaptureSource : std::uint8_t { Mic = 0, System = 1 };

std::string_view source_text(CaptureSource source);

// Signed 16-bit mono samples at kSampleRateHz; never empty.
struct Samples {
    CaptureSource source;
    std::vector<std::int16_t> samples;
};
// The display name of the device that was opened first.
struct Opened {
    CaptureSource source;
    std::string device_name;
};
// The display name of the device that is open after a reopen.
struct Reopened {
    CaptureSource source;
    std::string device_name;
};
struct Failed {
    CaptureSource source;
    std::string text;
};
struct Stopped {
    CaptureSource source;
};

using CaptureEvent = std::variant<Samples, Opened, Reopened, Failed, Stopped>;

CaptureSource event_source(const CaptureEvent& event);

enum class CaptureErrorKind : std::uint8_t { NoDevice = 0, AudioBackend = 1, Format = 2, Io = 3 };

// Why a capture could not be opened. The student sees `display()`: the kind's prefix and the text.
struct CaptureError {
    CaptureErrorKind kind;
    std::string text;

    std::string display() const;
    bool operator==(const CaptureError&) const = default;
};

// One command on a capture thread's queue: Restart comes from the stream error callback, Stop from the owner.
enum class CaptureCommand : std::uint8_t { Restart = 0, Stop = 1 };

// Receives the events of one or more captures. Implementations must be thread-safe: a capture thread, the
// audio server's data thread and its notification thread may all deliver at once.
class CaptureEventSink {
  public:
    virtual ~CaptureEventSink() = default;
    virtual void on_event(CaptureEvent event) = 0;
};

}  // namespace tarvik::capture
