#include "desktop/recorder/answer_window.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "audio-capture/capture_thread.hpp"

namespace tarvik::recorder {

namespace {

using Clock = std::chrono::steady_clock;

class AnswerWindow {
  public:
    explicit AnswerWindow(AnswerWindowState state) : s_(std::move(state)) {}

    void run() {
        while (true) {
            std::optional<AnswerMicCommand> command = next_command();
            if (!command || std::holds_alternative<answer::Quit>(*command)) {
                break;
            }
            std::visit([this](const auto& c) { on(c); }, *command);
        }
        if (deadline_) {
            close_mic();
        }
    }

  private:
    // The next command; none when the channel ended. A deadline that passes closes the window meanwhile.
    std::optional<AnswerMicCommand> next_command() {
        while (true) {
            if (!deadline_) {
                return s_.commands.receive();
            }
            const auto left = *deadline_ - Clock::now();
            auto received = s_.commands.receive_for(std::max(left, Clock::duration::zero()));
            if (received) {
                return *received;
            }
            if (received.error() == platform::ReceiveError::closed) {
                return std::nullopt;
            }
            if (Clock::now() >= *deadline_) {
                close_window();
            }
        }
    }

    void on(const answer::Open& open) {
        if (!enabled_) {
            return;
        }
        if (std::ranges::find(windows_, open.at_ms) == windows_.end()) {
            windows_.push_back(open.at_ms);
        }
        const bool was_on = deadline_.has_value();
        deadline_ = Clock::now() + s_.linger;
        if (was_on) {
            return;
        }
        // The pipeline mixes both sources before the first answer samples can arrive. A pipeline that has
        // ended (false) has no mix to change, here and below.
        (void)s_.pipeline.send(PipelineMessage::answer_mic(true));
        auto opened = capture::start_capture(s_.app.audio_devices,
                                             capture::clone_device_preference(s_.microphone), s_.sink);
        if (opened) {
            mic_.emplace(std::move(*opened));
            return;
        }
        (void)s_.pipeline.send(PipelineMessage::answer_mic(false));  // as above
        emit_capture_notice(s_.app, "answer mic unavailable: " + opened.error().display());
        windows_.clear();
        deadline_.reset();
    }

    void on(const answer::Close& close) { settle(close.at_ms); }

    void on(const answer::Answered& answered) {
        if (!answered.listening) {
            settle(answered.at_ms);
        }
    }

    void on(const answer::Enable& enable) {
        enabled_ = enable.enabled;
        if (!enabled_) {
            close_window();
        }
    }

    void on(const answer::Quit&) {}

    void settle(std::uint64_t at_ms) {
        auto window = std::ranges::find(windows_, at_ms);
        if (window == windows_.end()) {
            return;
        }
        windows_.erase(window);
        if (windows_.empty()) {
            close_window();
        }
    }

    void close_window() {
        windows_.clear();
        if (deadline_) {
            deadline_.reset();
            close_mic();
        }
    }

    void close_mic() {
        // Samples still on their way after the switch are dropped by the pipeline's mode; a pipeline that has
        // ended has no mode to switch.
        (void)s_.pipeline.send(PipelineMessage::answer_mic(false));
        if (mic_) {
            mic_->stop();
            mic_.reset();
        }
    }

    AnswerWindowState s_;
    std::optional<capture::CaptureHandle> mic_;
    std::vector<std::uint64_t> windows_;  // open windows by card time, in the order they opened
    bool enabled_ = true;
    std::optional<Clock::time_point> deadline_;  // set exactly while the microphone is on
};

}  // namespace

void answer_window_loop(AnswerWindowState state) {
    AnswerWindow(std::move(state)).run();
}

}  // namespace tarvik::recorder
