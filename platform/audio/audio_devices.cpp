#include "platform/audio/audio_devices.hpp"

namespace tarvik::platform {

std::string_view standard_text(AudioErrorKind kind) {
    switch (kind) {
        case AudioErrorKind::DeviceBusy:
            return "The requested device is temporarily busy. Another application or stream may be using it.";
        case AudioErrorKind::AudioRouteChanged:
            return "The audio route changed. The stream was automatically rerouted to a different device.";
        case AudioErrorKind::DeviceNotAvailable:
            return "The requested audio device is not available. It may have been disconnected.";
        case AudioErrorKind::HostNotAvailable:
            return "The requested audio host is not available. The subsystem or daemon may not be installed "
                   "or "
                   "running.";
        case AudioErrorKind::InvalidArgument:
            return "Invalid input or argument.";
        case AudioErrorKind::PermissionDenied:
            return "Permission denied. Grant the required access and retry.";
        case AudioErrorKind::RealtimeDenied:
            return "Real-time scheduling was refused for the audio thread. Audio may be subject to increased "
                   "latency or glitches under load.";
        case AudioErrorKind::ResourceLimit:
            return "An OS resource limit was reached. Freeing resources and retrying may succeed.";
        case AudioErrorKind::StreamInvalidated:
            return "The stream configuration is no longer valid and must be rebuilt.";
        case AudioErrorKind::UnsupportedConfiguration:
            return "The requested stream configuration is not supported by the device.";
        case AudioErrorKind::UnsupportedOperation:
            return "The requested operation is not supported.";
        case AudioErrorKind::BufferXrun:
            return "A buffer underrun or overrun occurred.";
        case AudioErrorKind::BackendSpecific:
            return "The audio backend returned an unclassified error.";
        case AudioErrorKind::Other:
            break;
    }
    return "An error occurred.";
}

std::string AudioError::text() const {
    return message ? *message : std::string(standard_text(kind));
}

std::size_t bytes_per_sample(SampleFormat format) {
    switch (format) {
        case SampleFormat::I8:
        case SampleFormat::U8:
            return 1;
        case SampleFormat::I16:
        case SampleFormat::U16:
            return 2;
        case SampleFormat::I24In32:
        case SampleFormat::I32:
        case SampleFormat::F32:
            return 4;
        case SampleFormat::F64:
            return 8;
        case SampleFormat::Unsupported:
            break;
    }
    return 0;
}

}  // namespace tarvik::platform
