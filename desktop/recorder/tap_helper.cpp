#include "desktop/recorder/tap_helper.hpp"

#include <signal.h>

#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/log/log.hpp"

namespace tarvik::recorder {

using capture::CaptureSource;

namespace {
constexpr platform::Log log("recorder");
}  // namespace

bool HelperStartSlot::keep_first_report(Report report) {
    auto value = report_.lock();  // a poisoned slot is used as it stands
    if (!std::holds_alternative<Waiting>(*value)) {
        return false;
    }
    *value = std::move(report);
    changed_.notify_all();
    return true;
}

HelperStartSlot::Report HelperStartSlot::take_after(std::chrono::milliseconds limit) {
    auto value = report_.lock();
    if (!value.poisoned()) {
        value.wait_for(changed_, limit, [&] { return !std::holds_alternative<Waiting>(*value); });
    }
    return std::exchange(*value, Ready{});
}

SystemAudioReader::SystemAudioReader(std::shared_ptr<capture::CaptureEventSink> sink,
                                     std::shared_ptr<HelperStartSlot> slot, HelperLife life)
    : sink_(std::move(sink)), slot_(std::move(slot)), life_(std::move(life)) {}

void SystemAudioReader::on_event(platform::ProcessEvent event) {
    if (ended_) {
        return;
    }
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, platform::StdoutChunk>) {
                on_stdout(e.bytes);
            } else if constexpr (std::is_same_v<E, platform::StderrChunk>) {
                on_stderr(e.bytes);
            } else if constexpr (std::is_same_v<E, platform::Terminated>) {
                on_exit(e.exit_code);
            }
            // The spawner's own error texts say nothing the exit will not.
        },
        event);
}

void SystemAudioReader::on_stdout(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) {
        return;
    }
    std::vector<std::int16_t> samples;
    samples.reserve((bytes.size() + 1) / 2);
    std::size_t next = 0;
    if (carry_) {
        samples.push_back(static_cast<std::int16_t>(*carry_ | (bytes[0] << 8)));
        carry_.reset();
        next = 1;
    }
    for (; next + 1 < bytes.size(); next += 2) {
        samples.push_back(static_cast<std::int16_t>(bytes[next] | (bytes[next + 1] << 8)));
    }
    if (next < bytes.size()) {
        carry_ = bytes[next];
    }
    if (!samples.empty()) {
        sink_->on_event(capture::Samples{CaptureSource::System, std::move(samples)});
        if (!std::exchange(last_samples_, std::chrono::steady_clock::now()) && life_.heard) {
            life_.heard();
        }
    }
}

void SystemAudioReader::on_stderr(const std::vector<std::uint8_t>& bytes) {
    for (auto& line : capture::parse_tap_lines(lines_, bytes)) {
        const auto* event = std::get_if<capture::TapEvent>(&line);
        if (!event) {
            // Not an event: one of the helper's own log lines (lost audio, say), already limited there.
            std::string text = std::get<capture::UnparsedTapLine>(line).line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            log.warning("the system-audio tap said: " + text);
            continue;
        }
        if (const auto* ready = std::get_if<capture::TapReady>(event)) {
            slot_->keep_first_report(HelperStartSlot::Ready{});
            std::string device = ready->output_device_uid.value_or("system output");
            if (life_.restarted) {
                sink_->on_event(capture::Reopened{CaptureSource::System, std::move(device)});
            } else {
                sink_->on_event(capture::Opened{CaptureSource::System, std::move(device)});
            }
        } else if (const auto* error = std::get_if<capture::TapError>(event)) {
            if (slot_->keep_first_report(HelperStartSlot::Failed{error->message})) {
                end();  // the start falls back to the microphone and lets this helper go
                return;
            }
            sink_->on_event(capture::Failed{CaptureSource::System, error->message});
        }
    }
}

void SystemAudioReader::on_exit(const std::optional<std::int32_t>& exit_code) {
    const std::string code = exit_code ? "Some(" + std::to_string(*exit_code) + ")" : "None";
    if (!slot_->keep_first_report(HelperStartSlot::Failed{"the system-audio tap exited (" + code + ")"})) {
        sink_->on_event(capture::Stopped{CaptureSource::System});
        if (life_.ended) {
            life_.ended(code, last_samples_);
        }
    }
    end();
}

void SystemAudioReader::end() {
    ended_ = true;
    sink_.reset();
    slot_.reset();
    life_ = {};
    lines_ = {};
}

Result<platform::ProcessCommand> tap_helper_command() {
    return platform::ProcessCommand::beside_executable(kTapHelperName);
}

namespace {

// What the probe has seen of its helper; shared with the spawner's thread.
struct ProbeState {
    std::mutex mutex;
    std::condition_variable done;
    capture::TapLineBuffer lines;
    bool ready_seen = false;
    bool error_seen = false;
    std::optional<std::string> answer;

    void finish(std::string text) {
        std::lock_guard lock(mutex);
        if (!answer) {
            answer = std::move(text);
        }
        done.notify_all();
    }
};

// Answers "denied" when the spawner lets go of the probe's events without a Terminated.
class ProbeEndGuard {
  public:
    explicit ProbeEndGuard(std::shared_ptr<ProbeState> state) : state_(std::move(state)) {}
    ~ProbeEndGuard() { state_->finish("denied"); }
    ProbeEndGuard(const ProbeEndGuard&) = delete;
    ProbeEndGuard& operator=(const ProbeEndGuard&) = delete;

  private:
    std::shared_ptr<ProbeState> state_;
};

}  // namespace

std::string probe_system_audio(platform::ProcessSpawner& spawner, Result<platform::ProcessCommand> command,
                               std::chrono::milliseconds limit) {
    if (!command) {
        return "unsupported";
    }
    command->args.insert(command->args.end(),
                         {"--seconds", "1", "--rate", std::to_string(capture::kSampleRateHz)});
    auto state = std::make_shared<ProbeState>();
    auto guard = std::make_shared<ProbeEndGuard>(state);
    auto child = spawner.spawn(*command, [state, guard](platform::ProcessEvent event) {
        if (const auto* chunk = std::get_if<platform::StderrChunk>(&event)) {
            std::lock_guard lock(state->mutex);
            for (auto& line : capture::parse_tap_lines(state->lines, chunk->bytes)) {
                if (const auto* tap = std::get_if<capture::TapEvent>(&line)) {
                    state->ready_seen |= std::holds_alternative<capture::TapReady>(*tap);
                    state->error_seen |= std::holds_alternative<capture::TapError>(*tap);
                }
            }
        } else if (const auto* exit = std::get_if<platform::Terminated>(&event)) {
            bool granted = false;
            {
                std::lock_guard lock(state->mutex);
                granted = state->ready_seen && !state->error_seen && exit->exit_code == 0;
            }
            state->finish(granted ? "granted" : "denied");
        }
    });
    guard.reset();  // from here only the spawner's sink holds it
    if (!child) {
        return "unsupported";
    }
    std::optional<std::string> answer;
    {
        std::unique_lock lock(state->mutex);
        state->done.wait_for(lock, limit, [&] { return state->answer.has_value(); });
        answer = state->answer;
    }
    (*child)->close_stdin();
    if (!answer) {
        // A helper that outlived its own one-second limit is hung; end of input may not reach it.
        if (const int pid = (*child)->pid(); pid > 0) {
            ::kill(pid, SIGTERM);
        }
        return "denied";
    }
    return *answer;
}

std::string request_system_audio(const RecorderApp& app) {
    return probe_system_audio(*app.processes, tap_helper_command());
}

}  // namespace tarvik::recorder
