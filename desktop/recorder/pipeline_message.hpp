// What the lecture's pipeline thread receives: samples of a source, the answer microphone switched on or
// off, or the end of the lecture.
#pragma once

#include <cstdint>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "platform/base/channel/channel.hpp"

namespace tarvik::recorder {

// A tagged record rather than a std::variant: g++ 12 warns falsely about variants of vectors moved through
// the channel's queue.
struct PipelineMessage {
    enum class Kind : std::uint8_t {
        // 16 kHz mono samples. The lecture and the answer microphone both send Mic; the tap helper System.
        Samples,
        // On just before the answer microphone opens; off once it closed or could not open.
        AnswerMic,
        Stop,
    };

    Kind kind = Kind::Stop;
    capture::CaptureSource source = capture::CaptureSource::Mic;
    std::vector<std::int16_t> samples;
    bool answer_mic_on = false;

    static PipelineMessage of_samples(capture::CaptureSource source, std::vector<std::int16_t> samples) {
        return {Kind::Samples, source, std::move(samples), false};
    }
    static PipelineMessage answer_mic(bool on) {
        return {Kind::AnswerMic, capture::CaptureSource::Mic, {}, on};
    }
    static PipelineMessage stop() { return {}; }
};

using PipelineSender = platform::Sender<PipelineMessage>;
using PipelineReceiver = platform::Receiver<PipelineMessage>;

}  // namespace tarvik::recorder
