// Where every audio source of a lecture reports: samples go on to the pipeline thread, failures become
// notices, and (for the lecture sink) losses and returns of a source are kept in the lecture's status and
// shown in "capture://state" while the session is live.
//
// Threads: on_event may be called from a capture thread, the audio server's data and notification threads and
// the helper reader at once. It never waits for the windows or the pipeline.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "audio-capture/capture_events.hpp"
#include "desktop/recorder/pipeline_message.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "desktop/recorder/recorder_status.hpp"

namespace tarvik::recorder {

class CaptureSink final : public capture::CaptureEventSink {
  public:
    // The answer microphone's sink has no reporter: its troubles are not the lecture's status.
    CaptureSink(RecorderApp app, PipelineSender pipeline, std::optional<StatusReporter> reporter);

    void on_event(capture::CaptureEvent event) override;

  private:
    void update_status(const StatusReporter& reporter, const capture::CaptureEvent& event);

    RecorderApp app_;
    std::mutex pipeline_mutex_;  // one Sender is used by one thread at a time
    PipelineSender pipeline_;
    bool dropping_samples_ = false;  // under pipeline_mutex_
    std::optional<StatusReporter> reporter_;
};

}  // namespace tarvik::recorder
