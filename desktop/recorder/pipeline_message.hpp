// What the lecture's pipeline thread receives: samples of a source, the answer microphone switched on or
// off, or the end of the lecture.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "platform/channel/channel.hpp"

namespace tarvik::recorder {

// 16 kHz mono samples. The lecture and the answer microphone both send Mic; the tap helper sends System.
struct PipelineSamples {
    capture::CaptureSource source;
    std::vector<std::int16_t> samples;
};
// On just before the answer microphone opens; off once it closed or could not open.
struct AnswerMicSwitch {
    bool on;
};
struct PipelineStop {};

using PipelineMessage = std::variant<PipelineSamples, AnswerMicSwitch, PipelineStop>;
using PipelineSender = platform::Sender<PipelineMessage>;
using PipelineReceiver = platform::Receiver<PipelineMessage>;

}  // namespace tarvik::recorder
