/*
 * Runs the pipeline on scripted mixer outputs and compares the commands it sends, the calls it
 * makes on its mixer and the failures it reports. Each script entry answers one mix, so a test
 * fixes which message yields which chunk. The fixture starts `run_pipeline` on its own thread and
 * feeds it through a channel; the two logs are shared with that thread. Tests read results after
 * `finish()` has joined it, or after `wait_released()` has seen the last command sender go. The
 * self-speech tracker is tested on its own, from a table.
 */
#include "desktop/recorder/pipeline.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "desktop/recorder/recorder_app_double.hpp"

namespace tarvik::recorder {
namespace {

using capture::CaptureSource;
using encode::ChunkStat;
using encode::MixMode;
using encode::MixOutput;
using encode::Speaker;
using Span = SelfSpeechTracker::Span;

// A chunk covers 100 ms, so a run's end is its last own chunk's time plus 100: `own(1000),
// own(1100)` gives the span 1000 to 1200.
ChunkStat own(std::uint64_t at_ms) {
    return {at_ms, Speaker::Mic, true};
}
ChunkStat other(std::uint64_t at_ms) {
    return {at_ms, Speaker::System, true};
}

// Each case feeds all its chunks in a single `track` call, which returns the runs that closed on
// the way; `switch_off` then hands back the run still open, if there is one.
TEST(SelfSpeechTracker, Runs) {
    const struct {
        std::vector<ChunkStat> stats;
        std::vector<Span> closed;
        std::optional<Span> open;
    } cases[] = {
        // A gap of three chunks is bridged; the fourth closes the run at its last own-speech chunk.
        {{own(1000), own(1100), other(1200), other(1300), other(1400), own(1500)}, {}, Span{1000, 1600}},
        {{own(1000), own(1100), other(1200), other(1300), other(1400), other(1500)},
         {{1000, 1200}},
         std::nullopt},
        // Own speech after a longer gap starts a new run.
        {{own(0), other(100), other(200), other(300), other(400), own(500)}, {{0, 100}}, Span{500, 600}},
        // Speech of the microphone that is not speech, and silence of both, are not own speech.
        {{ChunkStat{0, Speaker::Mic, false}, ChunkStat{100, Speaker::Both, true}}, {}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SelfSpeechTracker tracker;
        tracker.switch_on();
        EXPECT_EQ(tracker.track(c.stats), c.closed);
        EXPECT_EQ(tracker.switch_off(), c.open);
    }
    // A tracker that was never switched on ignores own speech, so there is nothing to hand back at
    // switch-off either.
    SelfSpeechTracker off;
    EXPECT_TRUE(off.track(std::vector<ChunkStat>{own(0), own(100)}).empty());
    EXPECT_EQ(off.switch_off(), std::nullopt);
}

// Hands out scripted outputs, one per mix; counts mixes and records the mode and ring changes.
class ScriptedMixer final : public LectureMixer {
  public:
    // Held by the fixture as well as the mixer, so it can still be read after the pipeline has
    // destroyed its mixer. The mutex also guards the fixture's `failures_`.
    struct Log {
        std::mutex mutex;
        int mixes = 0;
        std::vector<std::string> calls;
    };

    ScriptedMixer(MixMode mode, std::deque<std::expected<MixOutput, encode::EncodeError>> script,
                  std::optional<encode::SpeechEnd> open_speech, std::shared_ptr<Log> log)
        : mode_(mode), script_(std::move(script)), open_speech_(open_speech), log_(std::move(log)) {}

    void start() override { note("start"); }
    void push_samples(CaptureSource source, std::span<const std::int16_t>) override {
        note(source == CaptureSource::Mic ? "push mic" : "push system");
    }
    void clear_ring(CaptureSource source) override {
        note(source == CaptureSource::Mic ? "clear mic" : "clear system");
    }
    std::expected<MixOutput, encode::EncodeError> mix_encode_chunks() override {
        std::lock_guard lock(log_->mutex);
        ++log_->mixes;
        // A used-up script yields empty outputs that still count as mixes, so a test need not
        // script the mixes that bring no audio.
        if (script_.empty()) {
            return MixOutput{};
        }
        auto next = std::move(script_.front());
        script_.pop_front();
        return next;
    }
    std::optional<encode::SpeechEnd> end_speech() override {
        // Hands the open speech out once; a second call finds none, so a doubled "end" command
        // cannot come from the script.
        return std::exchange(open_speech_, std::nullopt);
    }
    MixMode mode() const override { return mode_; }
    void set_mode(MixMode mode) override {
        // The new mode has to be kept, not just noted, because `mode()` must report it to the
        // pipeline afterwards.
        mode_ = mode;
        note(mode == MixMode::Both ? "mode both" : mode == MixMode::MicOnly ? "mode mic" : "mode system");
    }
    void set_last_speaker(Speaker speaker) override {
        note(speaker == Speaker::Mic ? "last speaker mic" : "last speaker system");
    }

  private:
    void note(std::string call) {
        std::lock_guard lock(log_->mutex);
        log_->calls.push_back(std::move(call));
    }

    MixMode mode_;
    std::deque<std::expected<MixOutput, encode::EncodeError>> script_;
    std::optional<encode::SpeechEnd> open_speech_;
    std::shared_ptr<Log> log_;
};

// One chunk with its packets and its stat at the same time. With `speech_start` the start goes in
// ahead of the packets: `chunk(own(0), true)` is logged as "start 0", "packets 0". The packet list
// stays empty, as the log shows times only.
MixOutput chunk(ChunkStat stat, bool speech_start = false) {
    MixOutput output;
    if (speech_start) {
        output.audio.emplace_back(encode::SpeechStart{stat.at_ms});
    }
    output.audio.emplace_back(encode::Packets{{}, stat.at_ms});
    output.stats.push_back(stat);
    return output;
}

class PipelineTest : public ::testing::Test {
  protected:
    void start(MixMode mode, std::deque<std::expected<MixOutput, encode::EncodeError>> script,
               std::optional<encode::SpeechEnd> open_speech = std::nullopt) {
        // The command sender is created here, before the thread starts, so the log counts one
        // sender by the time a test calls `wait_released()`.
        auto [sender, receiver] = platform::make_channel<PipelineMessage>();
        sender_.emplace(std::move(sender));
        PipelineState state{std::move(receiver), recording_commands(log_),
                            std::make_unique<ScriptedMixer>(mode, std::move(script), open_speech, mixer_log_),
                            [this](const std::string& text) {
                                std::lock_guard lock(mixer_log_->mutex);
                                failures_.push_back(text);
                            }};
        // The state holds unique pointers and can only be moved, hence the init capture and the
        // `mutable` lambda that moves it on.
        thread_ = std::thread([state = std::move(state)]() mutable { run_pipeline(std::move(state)); });
    }
    void send(PipelineMessage message) { ASSERT_TRUE(sender_.value().send(std::move(message))); }
    void finish() {
        // Dropping the only sender ends the receiver's wait; joining first would hang in a test
        // that sent no stop.
        sender_.reset();
        thread_.join();
    }
    // A failed ASSERT leaves the test body early with the thread still running. Destroying a
    // joinable `std::thread` terminates the process, and the failure callback uses this fixture,
    // so the thread is joined here.
    ~PipelineTest() override {
        sender_.reset();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::shared_ptr<CommandLog> log_ = std::make_shared<CommandLog>();
    std::shared_ptr<ScriptedMixer::Log> mixer_log_ = std::make_shared<ScriptedMixer::Log>();
    std::vector<std::string> failures_;
    std::optional<PipelineSender> sender_;
    std::thread thread_;
};

TEST_F(PipelineTest, FinalCommandOrderWithOpenSpeechAndOpenRun) {
    start(MixMode::SystemOnly, {MixOutput{}, chunk(own(0), true), chunk(own(100)), chunk(other(200))},
          encode::SpeechEnd{300});
    send(PipelineMessage::answer_mic(true));
    send(PipelineMessage::of_samples(CaptureSource::Mic, {1}));
    send(PipelineMessage::of_samples(CaptureSource::Mic, {1}));
    send(PipelineMessage::stop());
    finish();
    // Switching on takes the empty output, the two sample messages take chunks 0 and 100, and the
    // final flush takes 200. The run is still open then, as one foreign chunk is within the
    // bridged gap, so it is sent as 0 to 100 + 100, after the speech end and before the stop.
    EXPECT_EQ(log_->commands(),
              (std::vector<std::string>{"start 0", "packets 0", "packets 100", "packets 200", "end 300",
                                        "self_speech 0 200", "stop"}));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(PipelineTest, AnswerMicSwitchesModeAndIgnoresRepeats) {
    start(MixMode::SystemOnly, {MixOutput{}, chunk(own(0)), chunk(own(100))});
    send(PipelineMessage::of_samples(CaptureSource::Mic, {1}));  // excluded by SystemOnly: dropped
    send(PipelineMessage::answer_mic(true));
    send(PipelineMessage::answer_mic(true));  // already on: no mixing
    send(PipelineMessage::of_samples(CaptureSource::Mic, {1}));
    send(PipelineMessage::answer_mic(false));
    send(PipelineMessage::answer_mic(false));  // already off: no mixing
    finish();                                  // every sender gone: the final flush
    // One mix each for the dropped samples, switching on, the pushed samples, switching off and
    // the final flush. Chunk 0 falls to the mix made while switching on, chunk 100 to the pushed
    // samples.
    EXPECT_EQ(mixer_log_->mixes, 5);
    EXPECT_EQ(mixer_log_->calls,
              (std::vector<std::string>{"start", "mode both", "clear mic", "push mic", "mode system",
                                        "clear mic", "last speaker system"}));
    // Chunks mixed before the switch are not tracked; the run closes when the microphone does.
    EXPECT_EQ(log_->commands(),
              (std::vector<std::string>{"packets 0", "packets 100", "self_speech 100 200", "stop"}));
}

// The third mix fails. The run open since chunk 0 must still be sent, then the stop, and the
// failure is reported once. In Opus -3 is the internal error, whose text ends the message.
TEST_F(PipelineTest, EncodingFailureEndsTheLectureVisiblyAndInOrder) {
    start(MixMode::MicOnly,
          {MixOutput{}, chunk(own(0)),
           std::unexpected(encode::EncodeError{encode::OpusCallFailed{"opus_encode", -3}})});
    send(PipelineMessage::answer_mic(true));
    send(PipelineMessage::of_samples(CaptureSource::Mic, {1}));
    send(PipelineMessage::of_samples(CaptureSource::Mic, {1}));
    ASSERT_TRUE(log_->wait_released());  // the thread ended by itself: its sender goes only at its end
    EXPECT_EQ(log_->commands(), (std::vector<std::string>{"packets 0", "self_speech 0 100", "stop"}));
    EXPECT_EQ(failures_, (std::vector<std::string>{"opus: opus_encode: internal error"}));
}

TEST_F(PipelineTest, ClosedTransportEndsTheThreadWithoutAStop) {
    // Closed before the start, so already the first packet is refused. The fixture's sender stays
    // open, which leaves the refused send as the reason for the thread to end, and that is not
    // reported as a failure.
    log_->close();
    start(MixMode::MicOnly, {chunk(own(0))});
    send(PipelineMessage::of_samples(CaptureSource::Mic, {1}));
    ASSERT_TRUE(log_->wait_released());
    EXPECT_TRUE(log_->commands().empty());
    EXPECT_TRUE(failures_.empty());
}

}  // namespace
}  // namespace tarvik::recorder
