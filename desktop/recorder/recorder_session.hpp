// One live lecture and everything it owns, and how it is taken apart: the ordered stop on its own thread
// ("tv-recorder-stop"), the release in field order, and the end-of-session callback that hands a lecture the
// service has ended to the stop.
//
// Threads: a session is moved, never shared. Its parts may be released on any thread, the main thread
// included; the stop blocks on the joins of the lecture microphone and of "tv-keep-awake" and on the
// global-shortcut service.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "audio-capture/capture_thread.hpp"
#include "desktop/recorder/answer_window.hpp"
#include "desktop/recorder/keep_awake_worker.hpp"
#include "desktop/recorder/lecture_keys.hpp"
#include "desktop/recorder/lecture_tap.hpp"
#include "desktop/recorder/pipeline_message.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "desktop/recorder/recorder_status.hpp"
#include "desktop/recorder/transport_link.hpp"

namespace tarvik::recorder {

// The tap helper of a video-call lecture, restarted when it ends. Stopping it closes its stdin, its stop
// signal.
struct HelperProcess {
    std::shared_ptr<LectureTap> tap;
};

// The fields in release order.
struct LectureParts {
    std::optional<HelperProcess> helper;  // present exactly when the computer's sound is recorded
    std::optional<PipelineSender> pipeline;
    RecorderApp app;
    KeyChord assist_chord;
    KeyChord tuck_chord;
    bool assist_registered = false;
    bool tuck_registered = false;
    StatusReporter status;
    std::optional<capture::CaptureHandle> lecture_mic;  // present exactly when the helper is absent
    std::optional<AnswerSender> answer_mic;             // only with the helper, when "tv-answer-mic" started
    KeepAwakeWorker keep_awake_worker;
    std::unique_ptr<TransportCommands> commands;  // the application's transport command sender
};

class RecorderSession {
  public:
    explicit RecorderSession(std::unique_ptr<LectureParts> parts) : parts_(std::move(parts)) {}
    RecorderSession(RecorderSession&&) noexcept = default;
    RecorderSession& operator=(RecorderSession&& other) noexcept;
    // Releases in field order (drop_session).
    ~RecorderSession();

    LectureParts* operator->() const { return parts_.get(); }
    LectureParts& parts() const { return *parts_; }

  private:
    friend void stop_session(RecorderSession session);
    std::unique_ptr<LectureParts> parts_;
};

// The ordered stop: stopped flag, answer microphone told to quit, lecture microphone stopped and joined,
// helper's stdin closed, pipeline told to stop; then the release in field order.
void stop_session(RecorderSession session);

// The release in field order: lecture microphone, helper, answer microphone, pipeline and transport senders,
// keep-awake (joined), the lecture keys that are registered, and last the app and status handles.
void drop_session(RecorderSession session);

// Stops the session on a new thread "tv-recorder-stop"; when no thread can be had, releases it here.
void spawn_recorder_stop(RecorderSession session);

// The end-of-session callback of the lecture started with `generation`: a live lecture of that generation is
// taken out of the slot and stopped; one still starting is marked to be stopped once installed. Nothing once
// the command layer's state is gone (its live lecture went with it). Either way the lecture counts as over.
void finish_if_current(const RecorderApp& app, std::uint64_t generation);

// Registers the pair with the global-shortcut service, assist first, and records the outcomes.
void register_lecture_keys(LectureParts& parts);

}  // namespace tarvik::recorder
