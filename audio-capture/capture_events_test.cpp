#include "audio-capture/capture_events.hpp"

#include <gtest/gtest.h>

namespace tarvik::capture {
namespace {

TEST(CaptureError, DisplayTextIsKindPrefixAndText) {
    const struct {
        CaptureError error;
        const char* display;
    } cases[] = {
        {{CaptureErrorKind::NoDevice, "no default input"}, "no device: no default input"},
        {{CaptureErrorKind::AudioBackend, "capture thread ended"}, "audio backend: capture thread ended"},
        {{CaptureErrorKind::Format, "0 Hz, 2 channels"}, "format: 0 Hz, 2 channels"},
        {{CaptureErrorKind::Io, "Resource temporarily unavailable"}, "io: Resource temporarily unavailable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.display(), c.display);
    }
}

TEST(CaptureEvent, EveryVariantCarriesItsSource) {
    EXPECT_EQ(source_text(CaptureSource::Mic), "Mic");
    EXPECT_EQ(source_text(CaptureSource::System), "System");
    EXPECT_EQ(event_source(Samples{CaptureSource::System, {1, 2}}), CaptureSource::System);
    EXPECT_EQ(event_source(Stopped{CaptureSource::Mic}), CaptureSource::Mic);
    EXPECT_EQ(event_source(Failed{CaptureSource::System, "gone"}), CaptureSource::System);
}

}  // namespace
}  // namespace tarvik::capture
