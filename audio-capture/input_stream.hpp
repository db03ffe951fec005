// Opens one running input stream on the device a capture's preference chooses and turns what it delivers into
// capture events: blocks become 16 kHz mono Samples, stream errors become a Restart of the capture thread or
// a Failed event.
//
// Threads: open_capture_stream runs on the capture thread. The data callback runs on the device layer's audio
// thread and alone owns its resampler; the error callback runs on the layer's notification thread and touches
// only the command queue and the sink.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "audio-capture/capture_events.hpp"
#include "platform/audio/audio_devices.hpp"
#include "platform/base/channel/channel.hpp"

namespace tarvik::capture {

// The device choice bound to a capture's preference, asked again at every open.
using DeviceResolver = std::function<std::expected<platform::AudioDeviceId, CaptureError>()>;

struct OpenStream {
    std::unique_ptr<platform::InputStream> stream;  // running; destroying it ends both callbacks
    std::string device_name;                        // the device's display name
};

std::expected<OpenStream, CaptureError> open_capture_stream(platform::AudioDevices& devices,
                                                            const DeviceResolver& resolve,
                                                            CaptureSource source,
                                                            const std::shared_ptr<CaptureEventSink>& sink,
                                                            const platform::Sender<CaptureCommand>& commands);

enum class StreamErrorAction { Restart, Fail, Ignore };

// Route, device and configuration changes rebuild the stream; over- and underruns are ignored; the rest is
// reported as Failed and the stream is left as it is.
StreamErrorAction action_for(platform::AudioErrorKind kind);

}  // namespace tarvik::capture
