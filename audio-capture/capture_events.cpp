#include "audio-capture/capture_events.hpp"

namespace tarvik::capture {

std::string_view source_text(CaptureSource source) {
    switch (source) {
        case CaptureSource::Mic:
            return "Mic";
        case CaptureSource::System:
            return "System";
    }
    return "Mic";
}

CaptureSource event_source(const CaptureEvent& event) {
    return std::visit([](const auto& variant) { return variant.source; }, event);
}

std::string CaptureError::display() const {
    std::string_view prefix;
    switch (kind) {
        case CaptureErrorKind::NoDevice:
            prefix = "no device: ";
            break;
        case CaptureErrorKind::AudioBackend:
            prefix = "audio backend: ";
            break;
        case CaptureErrorKind::Format:
            prefix = "format: ";
            break;
        case CaptureErrorKind::Io:
            prefix = "io: ";
            break;
    }
    return std::string(prefix) + text;
}

}  // namespace tarvik::capture
