#include "desktop/recorder/start_recorder.hpp"

#include <opus/opus.h>

#include <chrono>
#include <memory>
#include <optional>

#include "desktop/recorder/capture_sink.hpp"
#include "desktop/recorder/pipeline.hpp"
#include "desktop/recorder/session_events.hpp"
#include "desktop/recorder/tap_helper.hpp"
#include "encode/ogg_muxer.hpp"

namespace tarvik::recorder {

using capture::DevicePreference;

namespace {

// A device by name, else the given choice.
DevicePreference microphone_preference(const Microphone& microphone, DevicePreference otherwise) {
    if (std::holds_alternative<BuiltInMicrophone>(microphone)) {
        return DevicePreference::built_in();
    }
    if (std::holds_alternative<DefaultMicrophone>(microphone)) {
        return DevicePreference::system_default();
    }
    return DevicePreference::named(std::get<NamedMicrophone>(microphone).device_id, std::move(otherwise));
}

// What a start has made so far that outlives its own step, released in this order when a later step fails.
struct StartedParts {
    std::optional<AnswerSender> answer_mic;
    std::optional<HelperProcess> helper;
    std::shared_ptr<CaptureSink> lecture_sink;
    std::optional<PipelineReceiver> pipeline_receiver;  // until "tv-pipeline" takes it
    std::optional<PipelineSender> pipeline;
    std::optional<StatusReporter> reporter;
    KeepAwakeWorker keep_awake;
    OnEnd on_end;

    ~StartedParts() {
        if (answer_mic) {
            (void)answer_mic->send(answer::Quit{});  // false: the window's thread has ended already
            answer_mic.reset();
        }
        if (helper && helper->tap) {
            helper->tap->stop();
        }
        helper.reset();
        lecture_sink.reset();
        pipeline_receiver.reset();
        pipeline.reset();
        reporter.reset();
        join_worker(keep_awake);
        on_end = nullptr;
    }
};

struct HelperOutcome {
    std::optional<HelperProcess> helper;
    std::optional<std::string> failure;
};

// Launches the tap helper and waits for its first report; a report of trouble falls back to the microphone.
HelperOutcome start_tap_helper(const RecorderApp& app, const std::shared_ptr<CaptureSink>& lecture_sink) {
    auto command = tap_helper_command();
    if (!command) {
        return {std::nullopt, command.error()};
    }
    command->args.insert(command->args.end(), {"--rate", std::to_string(capture::kSampleRateHz)});
    auto slot = std::make_shared<HelperStartSlot>();
    auto tap = LectureTap::create(app, lecture_sink, std::move(*command));
    if (auto spawned = tap->spawn_first(slot); !spawned) {
        return {std::nullopt, spawned.error()};
    }
    // Silence for the whole wait counts as ready: a helper may take its time to find the output device.
    auto report = slot->take_after(kHelperStartWait);
    if (auto* failed = std::get_if<HelperStartSlot::Failed>(&report)) {
        tap->stop();
        return {std::nullopt, std::move(failed->text)};
    }
    tap->keep();
    return {HelperProcess{std::move(tap)}, std::nullopt};
}

struct LectureMixerParts {
    encode::Mixer mixer;
    std::uint32_t lookahead_samples;
};

Result<LectureMixerParts> make_mixer(encode::MixMode mode, const encode::CaptureClock& capture_clock) {
    auto clock = std::make_unique<encode::MonotonicAudioClock>();
    auto detector = std::make_unique<encode::EnergyVoiceDetector>();
    auto encoder = encode::OpusVoiceEncoder::create();
    if (!encoder) {
        return fail(encoder.error().display());
    }
    const std::uint32_t lookahead_samples = encoder->lookahead_samples();
    return LectureMixerParts{
        encode::Mixer(mode, std::move(clock), std::move(detector), std::move(*encoder), capture_clock),
        lookahead_samples};
}

}  // namespace

Result<RecorderSession> start_recorder(const RecorderApp& app, const CaptureOptions& options, OnEnd on_end) {
    StartedParts parts;
    parts.on_end = std::move(on_end);

    // 1. Keep-awake: the hold comes before anything else of the lecture.
    parts.keep_awake = start_keep_awake(app);

    // 2-4. Status, pipeline channel, lecture sink.
    auto status = std::make_shared<RecorderStatus>();
    parts.reporter.emplace(app, std::chrono::steady_clock::now(), status);
    auto [pipeline_sender, pipeline_receiver] = platform::make_channel<PipelineMessage>();
    parts.pipeline.emplace(std::move(pipeline_sender));
    parts.pipeline_receiver.emplace(std::move(pipeline_receiver));
    parts.lecture_sink = std::make_shared<CaptureSink>(app, *parts.pipeline, parts.reporter);

    // 5-7. Sources by venue.
    encode::MixMode mode = encode::MixMode::MicOnly;
    bool helper_fell_back = false;
    if (options.venue == Venue::VideoCall) {
        HelperOutcome outcome = start_tap_helper(app, parts.lecture_sink);
        if (outcome.failure) {
            emit_capture_notice(app, "system audio unavailable: " + *outcome.failure);
            helper_fell_back = true;
        } else {
            parts.helper = std::move(outcome.helper);
            mode = encode::MixMode::SystemOnly;
            auto [answer_sender, answer_receiver] = platform::make_channel<AnswerMicCommand>();
            auto window = std::make_shared<AnswerWindowState>(AnswerWindowState{
                std::move(answer_receiver), app, *parts.pipeline,
                microphone_preference(options.microphone, DevicePreference::system_default()),
                std::make_shared<CaptureSink>(app, *parts.pipeline, std::nullopt)});
            auto thread =
                app.start_thread("tv-answer-mic", [window] { answer_window_loop(std::move(*window)); });
            if (thread) {
                thread->detach();
                parts.answer_mic.emplace(std::move(answer_sender));
            } else {
                emit_capture_notice(app, "answer mic unavailable: " + thread.error());
            }
        }
    }

    // 8. Encoder and mixer.
    auto capture_clock = encode::make_capture_clock();
    auto mixer = make_mixer(mode, capture_clock);
    if (!mixer) {
        return fail(mixer.error());
    }

    // 9-11. Transport: settings, client, session task.
    SessionSettings settings{options.session_url,
                             options.session_id,
                             options.lecture_id,
                             options.session_token,
                             opus_get_version_string(),
                             encode::pre_skip_for_lookahead(mixer->lookahead_samples),
                             capture_clock};
    auto transport = app.open_transport(std::move(settings));
    if (!transport) {
        return fail(transport.error());
    }
    std::unique_ptr<TransportCommands> commands = (*transport)->take_commands();
    (*transport)->start_session();

    // 12. Pipeline thread.
    auto pipeline_state = std::make_shared<PipelineState>(PipelineState{
        std::move(*parts.pipeline_receiver), commands->clone(), wrap_mixer(std::move(mixer->mixer)),
        [reporter = *parts.reporter](const std::string& text) {
            auto record = reporter.status().lock();
            record->failure = "the recording stopped: " + text;
            reporter.report(*record);
        }});
    parts.pipeline_receiver.reset();
    auto pipeline_thread =
        app.start_thread("tv-pipeline", [pipeline_state] { run_pipeline(std::move(*pipeline_state)); });
    if (!pipeline_thread) {
        return fail(pipeline_thread.error());
    }
    pipeline_thread->detach();

    // 13. Lecture microphone, unless the helper records the lecture.
    std::optional<capture::CaptureHandle> lecture_mic;
    if (!parts.helper) {
        DevicePreference otherwise =
            helper_fell_back ? DevicePreference::system_default() : DevicePreference::built_in();
        auto opened = capture::start_capture(app.audio_devices,
                                             microphone_preference(options.microphone, std::move(otherwise)),
                                             parts.lecture_sink);
        if (!opened) {
            // The pipeline flushes and tells the transport to stop before the transport's inputs go.
            (void)parts.pipeline->send(PipelineMessage::stop());  // false: it has ended and flushed
            transport->reset();
            commands.reset();
            parts.on_end = nullptr;
            return fail(opened.error().display());
        }
        lecture_mic.emplace(std::move(*opened));
    }
    parts.lecture_sink.reset();

    // 14. Events task.
    (*transport)
        ->start_events(SessionEventsInputs{*parts.reporter, parts.answer_mic, std::move(parts.on_end)});
    transport->reset();

    // 15. Lecture keys, after the last step that can fail.
    auto session_parts = std::make_unique<LectureParts>(
        LectureParts{std::move(parts.helper), std::move(parts.pipeline), app, KeyChord{}, KeyChord{}, false,
                     false, std::move(*parts.reporter), std::move(lecture_mic), std::move(parts.answer_mic),
                     std::move(parts.keep_awake), std::move(commands)});
    parts.helper.reset();
    parts.pipeline.reset();
    parts.reporter.reset();
    parts.answer_mic.reset();
    const ChordPair chords = choose_lecture_chords(options.keys);
    session_parts->assist_chord = chords.assist;
    session_parts->tuck_chord = chords.tuck;
    register_lecture_keys(*session_parts);
    return RecorderSession(std::move(session_parts));
}

}  // namespace tarvik::recorder
