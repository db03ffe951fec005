// What the lecture's pipeline thread receives: samples of a source, the answer microphone switched on or
// off, or the end of the lecture.
#pragma once

#include <cstdint>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "platform/base/channel/channel.hpp"

namespace tarvik::recorder {

// Workaround for GCC bug 80635 (https://gcc.gnu.org/bugzilla/show_bug.cgi?id=80635, bogus
// -Wmaybe-uninitialized through std::optional and std::variant storage): with g++ 12.2 the vector inside a
// std::variant message, moved out of the channel's queue, is taken for uninitialised and the warning fails
// the build. So the message is a tagged record. Re-test a std::variant here when the build moves to a newer
// g++; once it builds without the warning, make PipelineMessage a variant and drop this namespace.
namespace gcc_bug_80635 {

struct PipelineMessage {
    enum class Kind : std::uint8_t {
        // 16 kHz mono samples. The lecture and the answer microphone both send Mic; the tap helper System.
        Samples,
        // On just before the answer microphone opens; off once it closed or could not open.
        AnswerMic,
        Stop,
    };

    Kind kind;
    capture::CaptureSource source;  // of the samples; Mic for the other kinds, which come from no source
    std::vector<std::int16_t> samples;
    bool answer_mic_on = false;

    static PipelineMessage of_samples(capture::CaptureSource source, std::vector<std::int16_t> samples) {
        return {Kind::Samples, source, std::move(samples), false};
    }
    static PipelineMessage answer_mic(bool on) {
        return {Kind::AnswerMic, capture::CaptureSource::Mic, {}, on};
    }
    static PipelineMessage stop() { return {Kind::Stop, capture::CaptureSource::Mic, {}, false}; }
};

}  // namespace gcc_bug_80635

using gcc_bug_80635::PipelineMessage;

using PipelineSender = platform::Sender<PipelineMessage>;
using PipelineReceiver = platform::Receiver<PipelineMessage>;

}  // namespace tarvik::recorder
