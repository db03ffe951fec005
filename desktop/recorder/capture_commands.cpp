#include "desktop/recorder/capture_commands.hpp"

#include <future>

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/lecture_key_commands.hpp"
#include "desktop/recorder/start_recorder.hpp"
#include "platform/log/log.hpp"
#include "transport/client/connection.hpp"

namespace tarvik::recorder {

namespace {

constexpr platform::Log log("recorder");
constexpr std::string_view kAlreadyRecording = "already recording";
constexpr std::string_view kShutDown = "the recorder has shut down";

// The command layer's own reports carry no elapsed time.
void emit_status(const RecorderApp& app, const char* status,
                 std::optional<std::string> detail = std::nullopt) {
    log.if_failed(platform::LogLevel::warning, "report the capture state",
                  emit_capture_state(app, CaptureStatePayload{status, false, 0, std::move(detail),
                                                              std::nullopt, std::nullopt, std::nullopt}));
}

// What the main thread's install step answers: installed (nothing), a session handed back to be stopped, or
// an error.
using InstallAnswer = Result<std::optional<RecorderSession>>;

InstallAnswer install_session(CaptureState& state, std::uint64_t generation, RecorderSession session) {
    auto* starting = std::get_if<SlotStarting>(&state.slot);
    if (!starting || starting->generation != generation) {
        return std::optional<RecorderSession>(std::move(session));
    }
    std::optional<ChordPair> pending = std::exchange(starting->pending_keys, std::nullopt);
    if (starting->end_requested) {
        state.slot = SlotIdle{};
        return std::optional<RecorderSession>(std::move(session));
    }
    if (pending) {
        apply_pending_keys(session.parts(), *pending);
    }
    state.slot = SlotLive{std::move(session)};
    state.live_generation = generation;
    return std::optional<RecorderSession>();
}

// The start as its own task would end: its result, or the text of the exception that ended it.
Result<RecorderSession> start_in_task(const RecorderApp& app, const CaptureOptions& options,
                                      std::uint64_t generation) {
    try {
        return start_recorder(app, options, [app, generation] { finish_if_current(app, generation); });
    } catch (const std::exception& failure) {
        return fail(std::string("the lecture could not start: ") + failure.what());
    }
}

}  // namespace

Result<void> capture_start(const RecorderApp& app, const CaptureOptions& options) {
    const std::shared_ptr<AppState> app_state = app.state.lock();
    if (!app_state) {
        return fail(std::string(kShutDown));
    }
    // An address that can never connect is refused before anything records or reports "starting".
    if (auto target = transport::parse_session_target(options.session_url); !target) {
        return fail("the session address cannot be used: " + target.error());
    }
    const std::uint64_t generation = app_state->next_generation();
    {
        auto state = app_state->capture_state.lock();
        if (state.poisoned()) {
            return fail(std::string(kCaptureStatePoisoned));
        }
        if (!std::holds_alternative<SlotIdle>(state->slot)) {
            return fail(std::string(kAlreadyRecording));
        }
        state->slot = SlotStarting{generation, std::nullopt, false};
        state->lecture_id = options.lecture_id;
    }
    app_state->lecture_opened();
    emit_status(app, "starting");

    Result<RecorderSession> session = start_in_task(app, options, generation);
    if (!session) {
        app_state->lecture_over();
        {
            auto state = app_state->capture_state.lock();
            if (state.poisoned()) {
                return fail(std::string(kCaptureStatePoisoned));
            }
            if (auto* starting = std::get_if<SlotStarting>(&state->slot);
                starting && starting->generation == generation) {
                state->slot = SlotIdle{};
            }
        }
        emit_status(app, "error", session.error());
        return fail(session.error());
    }

    auto answer = std::make_shared<std::promise<InstallAnswer>>();
    std::future<InstallAnswer> installed = answer->get_future();
    auto handed = std::make_shared<std::optional<RecorderSession>>(std::move(*session));
    auto posted = app.main_thread->run_on_main([app_state, generation, handed, answer] {
        std::optional<RecorderSession> session_here = std::move(*handed);
        handed->reset();
        InstallAnswer result = [&]() -> InstallAnswer {
            auto state = app_state->capture_state.lock();
            if (state.poisoned()) {
                return fail(std::string(kCaptureStatePoisoned));  // the session goes with its own release
            }
            return install_session(*state, generation, std::move(*session_here));
        }();
        answer->set_value(std::move(result));
    });
    if (!posted) {
        return fail(posted.error());  // the session is released with the undelivered task
    }
    InstallAnswer result;
    try {
        result = installed.get();
    } catch (const std::future_error&) {
        return fail("channel closed");
    }
    if (!result) {
        return fail(result.error());
    }
    if (*result) {
        spawn_recorder_stop(std::move(**result));
    }
    return {};
}

Result<void> capture_stop(const RecorderApp& app) {
    const std::shared_ptr<AppState> app_state = app.state.lock();
    if (!app_state) {
        return fail(std::string(kShutDown));
    }
    std::optional<RecorderSession> taken;
    {
        auto state = app_state->capture_state.lock();
        if (state.poisoned()) {
            return fail(std::string(kCaptureStatePoisoned));
        }
        if (auto* starting = std::get_if<SlotStarting>(&state->slot)) {
            starting->pending_keys.reset();
            starting->end_requested = true;
        } else if (auto* live = std::get_if<SlotLive>(&state->slot)) {
            taken.emplace(std::move(live->session));
            state->slot = SlotIdle{};
        }
    }
    emit_status(app, "stopping");
    if (taken) {
        spawn_recorder_stop(std::move(*taken));
    }
    return {};
}

bool lecture_running(const RecorderApp& app) {
    const std::shared_ptr<AppState> app_state = app.state.lock();
    if (!app_state) {
        return false;
    }
    auto state = app_state->capture_state.lock();
    return !state.poisoned() && !std::holds_alternative<SlotIdle>(state->slot);
}

bool wait_for_lectures_over(const RecorderApp& app, std::chrono::milliseconds bound) {
    const std::shared_ptr<AppState> app_state = app.state.lock();
    return !app_state || app_state->wait_until_no_lecture(bound);
}

Result<CaptureStatePayload> capture_state(const RecorderApp& app) {
    const std::shared_ptr<AppState> app_state = app.state.lock();
    if (!app_state) {
        return fail(std::string(kShutDown));
    }
    auto state = app_state->capture_state.lock();
    if (state.poisoned()) {
        return fail(std::string(kCaptureStatePoisoned));
    }
    CaptureStatePayload payload{"idle", false, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    if (const auto* starting = std::get_if<SlotStarting>(&state->slot)) {
        payload.status = starting->end_requested ? "stopping" : "starting";
    } else if (const auto* live = std::get_if<SlotLive>(&state->slot)) {
        const StatusReporter& reporter = live->session->status;
        payload = capture_state_payload(*reporter.status().lock());
        payload.elapsed_ms = reporter.elapsed_ms();
    }
    if (payload.status != "idle") {
        payload.lecture_id = state->lecture_id;
    }
    return payload;
}

}  // namespace tarvik::recorder
