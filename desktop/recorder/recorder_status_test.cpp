#include "desktop/recorder/recorder_status.hpp"

#include <gtest/gtest.h>

#include "desktop/recorder/capture_sink.hpp"
#include "desktop/recorder/recorder_app_double.hpp"
#include "platform/log/log_double.hpp"

namespace tarvik::recorder {
namespace {

using capture::CaptureSource;

TEST(CaptureStatePayload, ByteForByte) {
    const auto with = [](auto change) {
        StatusRecord record;
        change(record);
        return record;
    };
    const struct {
        StatusRecord record;
        const char* json;
    } cases[] = {
        {with([](auto&) {}), R"({"status":"starting","degraded":false,"elapsedMs":0})"},
        {with([](auto& r) { r.phase = SessionPhase::Connecting; }),
         R"({"status":"starting","degraded":false,"elapsedMs":0})"},
        {with([](auto& r) { r.phase = SessionPhase::Live; }),
         R"({"status":"recording","degraded":false,"elapsedMs":0})"},
        // Unreachable is an error while still connecting, and forgotten once the service accepts.
        {with([](auto& r) {
             r.phase = SessionPhase::Connecting;
             r.unreachable = "connect: Connection refused";
         }),
         R"({"status":"error","degraded":false,"elapsedMs":0,"detail":"cannot reach the session service: connect: Connection refused"})"},
        {with([](auto& r) {
             r.phase = SessionPhase::Live;
             r.unreachable = "connect: Connection refused";
         }),
         R"({"status":"recording","degraded":false,"elapsedMs":0})"},
        {with([](auto& r) {
             r.phase = SessionPhase::Reconnecting;
             r.lost[CaptureSource::Mic] = "Lost the microphone: io: gone";
         }),
         R"({"status":"recording","degraded":true,"elapsedMs":0,"detail":"Lost the microphone: io: gone","lost":"microphone"})"},
        {with([](auto& r) {
             r.phase = SessionPhase::Live;
             r.lost[CaptureSource::Mic] = "Lost the microphone";
             r.lost[CaptureSource::System] = "Lost the computer's sound";
         }),
         R"({"status":"recording","degraded":false,"elapsedMs":0,"detail":"Lost the computer's sound","lost":"computer_sound"})"},
        {with([](auto& r) {
             r.phase = SessionPhase::Over;
             r.lost[CaptureSource::Mic] = "Lost the microphone";
         }),
         R"({"status":"idle","degraded":false,"elapsedMs":0})"},
        {with([](auto& r) {
             r.phase = SessionPhase::Over;
             r.closed = SessionClosed::Refused;
         }),
         R"({"status":"idle","degraded":false,"elapsedMs":0,"closed":"refused"})"},
        {with([](auto& r) {
             r.phase = SessionPhase::Live;
             r.closed = SessionClosed::Replaced;
         }),
         R"({"status":"recording","degraded":false,"elapsedMs":0})"},
        {with([](auto& r) {
             r.phase = SessionPhase::Live;
             r.failure = "the recording stopped: opus: opus_encode: internal error";
         }),
         R"({"status":"error","degraded":false,"elapsedMs":0,"detail":"the recording stopped: opus: opus_encode: internal error"})"},
        {with([](auto& r) {
             r.phase = SessionPhase::Over;
             r.closed = SessionClosed::Replaced;
             r.failure = "the recording stopped: x";
         }),
         R"({"status":"idle","degraded":false,"elapsedMs":0,"closed":"replaced"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture_state_json(capture_state_payload(c.record)).value(), c.json);
    }
    CaptureStatePayload elapsed{"recording",  false,        12345,       std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(capture_state_json(elapsed).value(),
              R"({"status":"recording","degraded":false,"elapsedMs":12345})");
}

class SinkTest : public ::testing::Test {
  protected:
    SinkTest() {
        auto [sender, receiver] = platform::make_channel<PipelineMessage>();
        pipeline_.emplace(std::move(receiver));
        reporter_.emplace(doubles_.app(), std::chrono::steady_clock::now(), status_);
        lecture_sink_ = std::make_shared<CaptureSink>(doubles_.app(), sender, reporter_);
        answer_sink_ = std::make_shared<CaptureSink>(doubles_.app(), sender, std::nullopt);
    }

    void set_phase(SessionPhase phase) { status_->lock()->phase = phase; }
    std::vector<std::string> states() const {
        std::vector<std::string> shown;
        for (const auto& payload : doubles_.payloads("capture://state")) {
            // elapsedMs depends on the clock; the rest is compared whole.
            const auto at = payload.find(R"("elapsedMs":)");
            const auto end = payload.find_first_of(",}", at);
            shown.push_back(payload.substr(0, at) + R"("elapsedMs":_)" + payload.substr(end));
        }
        return shown;
    }

    RecorderAppDouble doubles_;
    std::shared_ptr<RecorderStatus> status_ = std::make_shared<RecorderStatus>();
    std::optional<PipelineReceiver> pipeline_;
    std::optional<StatusReporter> reporter_;
    std::shared_ptr<CaptureSink> lecture_sink_;
    std::shared_ptr<CaptureSink> answer_sink_;
};

TEST_F(SinkTest, LossAndReturnOfASourceWhileLive) {
    const platform::ScopedLogDouble log(platform::LogLevel::warning);
    set_phase(SessionPhase::Live);
    lecture_sink_->on_event(capture::Failed{CaptureSource::Mic, "io: device vanished"});
    lecture_sink_->on_event(capture::Stopped{CaptureSource::Mic});
    lecture_sink_->on_event(capture::Stopped{CaptureSource::Mic});  // already lost: text replaced, no report
    EXPECT_EQ(status_->lock()->lost.at(CaptureSource::Mic), "Lost the microphone");
    EXPECT_TRUE(status_->lock()->errors.empty());
    lecture_sink_->on_event(capture::Reopened{CaptureSource::Mic, "USB Mic"});

    EXPECT_EQ(
        states(),
        (std::vector<std::string>{
            R"({"status":"recording","degraded":false,"elapsedMs":_,"detail":"Lost the microphone: io: device vanished","lost":"microphone"})",
            R"({"status":"recording","degraded":false,"elapsedMs":_})"}));
    EXPECT_EQ(doubles_.payloads("capture://notice"),
              (std::vector<std::string>{R"("Mic capture: io: device vanished")",
                                        R"("now capturing from USB Mic")"}));
    // Each notice is in the log as it was sent.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"warning recorder: notice: Mic capture: io: device vanished",
                                        "warning recorder: notice: now capturing from USB Mic"}));
}

TEST_F(SinkTest, LossBeforeLiveIsCarriedByTheNextPhaseAndStopSilencesLosses) {
    lecture_sink_->on_event(capture::Stopped{CaptureSource::System});
    EXPECT_TRUE(states().empty());
    EXPECT_EQ(status_->lock()->lost.at(CaptureSource::System), "Lost the computer's sound");

    status_->lock()->stopped = true;
    lecture_sink_->on_event(capture::Stopped{CaptureSource::Mic});
    EXPECT_FALSE(status_->lock()->lost.contains(CaptureSource::Mic));
}

TEST_F(SinkTest, AnswerSinkForwardsAndNotifiesButKeepsNoStatus) {
    set_phase(SessionPhase::Live);
    answer_sink_->on_event(capture::Samples{CaptureSource::Mic, {1, 2, 3}});
    answer_sink_->on_event(capture::Failed{CaptureSource::Mic, "no device: none"});
    answer_sink_->on_event(capture::Stopped{CaptureSource::Mic});
    answer_sink_->on_event(capture::Reopened{CaptureSource::Mic, "Headset"});

    EXPECT_TRUE(states().empty());
    EXPECT_TRUE(status_->lock()->lost.empty());
    EXPECT_TRUE(status_->lock()->errors.empty());
    EXPECT_EQ(doubles_.payloads("capture://notice").size(), 2U);
    auto forwarded = pipeline_.value().try_receive();
    ASSERT_TRUE(forwarded.has_value());
    const auto& samples = *forwarded;
    EXPECT_EQ(samples.source, CaptureSource::Mic);
    EXPECT_EQ(samples.samples, (std::vector<std::int16_t>{1, 2, 3}));
}

TEST_F(SinkTest, ThreeThreadsAtOnce) {
    set_phase(SessionPhase::Live);
    constexpr int kRounds = 500;
    std::thread audio([&] {
        for (int i = 0; i < kRounds; ++i) {
            lecture_sink_->on_event(capture::Samples{CaptureSource::Mic, {static_cast<std::int16_t>(i)}});
        }
    });
    std::thread capture_thread([&] {
        for (int i = 0; i < kRounds; ++i) {
            lecture_sink_->on_event(capture::Stopped{CaptureSource::Mic});
            lecture_sink_->on_event(capture::Opened{CaptureSource::Mic, "Mic"});
        }
    });
    std::thread notifications([&] {
        for (int i = 0; i < kRounds; ++i) {
            lecture_sink_->on_event(capture::Failed{CaptureSource::Mic, "io: overrun"});
        }
    });
    audio.join();
    capture_thread.join();
    notifications.join();
    int received = 0;
    while (pipeline_.value().try_receive()) {
        ++received;
    }
    EXPECT_EQ(received, kRounds);
    // Every loss was followed by its return, each reported while live.
    EXPECT_EQ(states().size(), 2U * kRounds);
}

}  // namespace
}  // namespace tarvik::recorder
