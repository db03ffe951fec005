#include "desktop/recorder/recorder_session.hpp"

#include "desktop/recorder/app_state.hpp"

namespace tarvik::recorder {

namespace {

void close_helper(LectureParts& parts) {
    if (parts.helper && parts.helper->tap) {
        parts.helper->tap->stop();
        parts.helper->tap.reset();
    }
}

void quit_answer_mic(LectureParts& parts) {
    if (parts.answer_mic) {
        (void)parts.answer_mic->send(answer::Quit{});  // false: the window's thread has ended already
        parts.answer_mic.reset();
    }
}

void unregister_lecture_keys(LectureParts& parts) {
    if (parts.assist_registered) {
        parts.app.shortcuts->unregister_chord(parts.assist_chord);
        parts.assist_registered = false;
    }
    if (parts.tuck_registered) {
        parts.app.shortcuts->unregister_chord(parts.tuck_chord);
        parts.tuck_registered = false;
    }
}

void release_in_field_order(std::unique_ptr<LectureParts> owned) {
    LectureParts& parts = *owned;
    if (parts.lecture_mic) {
        parts.lecture_mic->stop();
        parts.lecture_mic.reset();
    }
    close_helper(parts);
    parts.helper.reset();
    quit_answer_mic(parts);
    parts.pipeline.reset();
    // With the pipeline's copy gone as well, the session task finds its command channel closed.
    parts.commands.reset();
    join_worker(parts.keep_awake_worker);
    unregister_lecture_keys(parts);
    // The app and status handles go with the rest.
}

}  // namespace

RecorderSession& RecorderSession::operator=(RecorderSession&& other) noexcept {
    if (this != &other) {
        if (parts_) {
            release_in_field_order(std::move(parts_));
        }
        parts_ = std::move(other.parts_);
    }
    return *this;
}

RecorderSession::~RecorderSession() {
    if (parts_) {
        release_in_field_order(std::move(parts_));
    }
}

void stop_session(RecorderSession session) {
    LectureParts& parts = session.parts();
    parts.status.status().lock()->stopped = true;  // a poisoned status lock is used regardless
    quit_answer_mic(parts);
    if (parts.lecture_mic) {
        parts.lecture_mic->stop();
    }
    close_helper(parts);
    if (parts.pipeline) {
        (void)parts.pipeline->send(PipelineMessage::stop());  // false: the pipeline has ended and flushed
    }
    drop_session(std::move(session));
}

void drop_session(RecorderSession session) {
    (void)session;  // released here, in field order
}

void spawn_recorder_stop(RecorderSession session) {
    const ThreadStarter start_thread = session->app.start_thread;
    // The thread takes the session only when it runs; a refused start leaves it here.
    auto handed = std::make_shared<std::optional<RecorderSession>>(std::move(session));
    auto thread = start_thread("tv-recorder-stop", [handed] {
        if (*handed) {
            stop_session(std::move(**handed));
            handed->reset();
        }
    });
    std::optional<RecorderSession>& left_here = *handed;
    if (thread) {
        thread->detach();
    } else if (left_here) {
        drop_session(std::move(*left_here));
    }
}

void finish_if_current(const RecorderApp& app, std::uint64_t generation) {
    const std::shared_ptr<AppState> app_state = app.state.lock();
    if (!app_state) {
        return;  // the command layer is gone, and its live lecture with it
    }
    app_state->lecture_over();
    std::optional<RecorderSession> finished;
    {
        auto state = app_state->capture_state.lock();
        if (state.poisoned()) {
            return;
        }
        if (auto* live = std::get_if<SlotLive>(&state->slot); live && state->live_generation == generation) {
            finished.emplace(std::move(live->session));
            state->slot = SlotIdle{};
        } else if (auto* starting = std::get_if<SlotStarting>(&state->slot);
                   starting && starting->generation == generation) {
            starting->end_requested = true;
        }
    }
    if (finished) {
        spawn_recorder_stop(std::move(*finished));
    }
}

void register_lecture_keys(LectureParts& parts) {
    parts.assist_registered = parts.app.shortcuts->register_chord(parts.assist_chord).has_value();
    parts.tuck_registered = parts.app.shortcuts->register_chord(parts.tuck_chord).has_value();
}

}  // namespace tarvik::recorder
