// The audio device layer: input devices, their formats and running input streams.
//
// Threads: every method of AudioDevices may be called from any thread; calls are serialised inside the
// backend and each one asks the audio server afresh. Stream callbacks run on the backend's own threads (see
// InputStream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::platform {

// Opaque handle of one device, stable while the device exists. On PulseAudio it is the source's name.
using AudioDeviceId = std::string;

// What went wrong in the device layer or on a running stream.
enum class AudioErrorKind : std::uint8_t {
    DeviceBusy,
    AudioRouteChanged,
    DeviceNotAvailable,
    HostNotAvailable,
    InvalidArgument,
    PermissionDenied,
    RealtimeDenied,
    ResourceLimit,
    StreamInvalidated,
    UnsupportedConfiguration,
    UnsupportedOperation,
    BufferXrun,
    BackendSpecific,
    Other,
};

struct AudioError {
    AudioErrorKind kind = AudioErrorKind::Other;
    std::optional<std::string> message;

    // The message, or the standard text of the kind when there is none.
    std::string text() const;
    bool operator==(const AudioError&) const = default;
};

std::string_view standard_text(AudioErrorKind kind);

// Sample formats a stream may deliver, all native-endian and interleaved.
enum class SampleFormat : std::uint8_t {
    I8,
    I16,
    I24In32,  // signed 24-bit in the low bits of a 32-bit word
    I32,
    U8,
    U16,
    F32,
    F64,
    Unsupported,  // anything else; blocks in it carry nothing usable
};

std::size_t bytes_per_sample(SampleFormat format);  // 0 for Unsupported

struct InputFormat {
    std::uint32_t rate_hz = 0;
    std::uint16_t channels = 0;
    SampleFormat sample_format = SampleFormat::Unsupported;
    bool operator==(const InputFormat&) const = default;
};

// One block of interleaved samples as the device delivered it. The bytes are valid only during the callback.
struct InputBlock {
    SampleFormat format;
    std::span<const std::byte> bytes;
};

using InputDataCallback = std::function<void(const InputBlock&)>;
using StreamErrorCallback = std::function<void(const AudioError&)>;

// A built input stream. Callbacks run on the backend's threads, one at a time per stream, and never after the
// destructor has returned; destroying the stream closes it. Callbacks must return quickly and must not call
// into AudioDevices or destroy a stream: on PulseAudio they run on the main loop's thread with its lock held.
class InputStream {
  public:
    virtual ~InputStream() = default;
    // Starts delivery; blocks (bounded) until the server has accepted it.
    virtual std::expected<void, AudioError> start() = 0;
};

class AudioDevices {
  public:
    virtual ~AudioDevices() = default;

    // Every device the system lists, inputs or not, in the system's order.
    virtual std::expected<std::vector<AudioDeviceId>, AudioError> devices() = 0;
    virtual std::expected<AudioDeviceId, AudioError> default_input() = 0;
    // Display name, as the system shows it to people.
    virtual std::expected<std::string, AudioError> device_name(const AudioDeviceId& device) = 0;
    // Stable identifier; may be empty.
    virtual std::expected<std::string, AudioError> device_uid(const AudioDeviceId& device) = 0;
    // Whether the device offers at least one input configuration (a microphone, not a loopback of an output).
    virtual bool offers_input(const AudioDeviceId& device) = 0;
    virtual std::expected<InputFormat, AudioError> input_format(const AudioDeviceId& device) = 0;
    // Builds a stream in exactly `format` (no conversion by the server), not yet started.
    virtual std::expected<std::unique_ptr<InputStream>, AudioError> build_input_stream(
        const AudioDeviceId& device, const InputFormat& format, InputDataCallback on_data,
        StreamErrorCallback on_error) = 0;
};

}  // namespace tarvik::platform
