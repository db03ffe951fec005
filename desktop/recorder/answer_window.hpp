// The answer window of a video-call lecture ("tv-answer-mic"): the microphone stays closed except while the
// student may be answering a card. A card opens a window; the microphone closes once every open window was
// answered or withdrawn, when answering is disabled, or 30 s after the latest window opened.
//
// Threads: answer_window_loop runs alone on its thread; the events task and the session send commands on the
// answer channel from any thread. The loop blocks on that channel, on the microphone's open and on the join
// of its capture thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <variant>

#include "audio-capture/device_choice.hpp"
#include "desktop/recorder/capture_sink.hpp"
#include "desktop/recorder/pipeline_message.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "platform/base/channel/channel.hpp"

namespace tarvik::recorder {

inline constexpr std::chrono::milliseconds kAnswerMicLinger = std::chrono::seconds(30);

namespace answer {
// A card at at_ms (which names its window) may need an answer.
struct Open {
    std::uint64_t at_ms;
};
// The card was withdrawn.
struct Close {
    std::uint64_t at_ms;
};
// The service reported on the student's answer; a window stays open while the service is still listening.
struct Answered {
    std::uint64_t at_ms;
    bool listening;
};
// Answering follows the student's role in the session.
struct Enable {
    bool enabled;
};
struct Quit {};
}  // namespace answer

using AnswerMicCommand =
    std::variant<answer::Open, answer::Close, answer::Answered, answer::Enable, answer::Quit>;
using AnswerSender = platform::Sender<AnswerMicCommand>;
using AnswerReceiver = platform::Receiver<AnswerMicCommand>;

struct AnswerWindowState {
    AnswerReceiver commands;
    RecorderApp app;
    PipelineSender pipeline;
    capture::DevicePreference microphone;
    std::shared_ptr<CaptureSink> sink;  // without a status reporter
    std::chrono::milliseconds linger = kAnswerMicLinger;
};

// The thread body: returns on Quit or once every sender of the answer channel is gone.
void answer_window_loop(AnswerWindowState state);

}  // namespace tarvik::recorder
