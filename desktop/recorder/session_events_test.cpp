#include "desktop/recorder/session_events.hpp"

#include <gtest/gtest.h>

#include "desktop/recorder/recorder_app_double.hpp"

namespace tarvik::recorder {
namespace {

class SessionEventsTest : public ::testing::Test {
  protected:
    SessionEvents make(std::optional<AnswerSender> answer_mic = std::nullopt) {
        return SessionEvents(SessionEventsInputs{
            StatusReporter(doubles_.app(), std::chrono::steady_clock::now() + std::chrono::hours(1), status_),
            std::move(answer_mic), [this] { ++ends_; }});
    }

    RecorderAppDouble doubles_;
    std::shared_ptr<RecorderStatus> status_ = std::make_shared<RecorderStatus>();
    int ends_ = 0;
};

TEST_F(SessionEventsTest, PhasesReportTheStateAndEndTheLectureOnce) {
    auto events = make();
    events.on_phase(SessionPhase::Connecting);
    events.on_phase(SessionPhase::Live);
    events.on_phase(SessionPhase::Reconnecting);
    events.on_socket_drop("closed by the service", SessionClosed::Refused);
    events.on_phase(SessionPhase::Over);
    events.on_phase(SessionPhase::Over);
    EXPECT_EQ(ends_, 1);
    // The start instant lies ahead of the clock: elapsedMs reads 0.
    EXPECT_EQ(
        doubles_.payloads("capture://state"),
        (std::vector<std::string>{R"({"status":"starting","degraded":false,"elapsedMs":0})",
                                  R"({"status":"recording","degraded":false,"elapsedMs":0})",
                                  R"({"status":"recording","degraded":true,"elapsedMs":0})",
                                  R"({"status":"idle","degraded":false,"elapsedMs":0,"closed":"refused"})",
                                  R"({"status":"idle","degraded":false,"elapsedMs":0,"closed":"refused"})"}));
}

TEST_F(SessionEventsTest, Telemetry) {
    auto events = make();
    events.on_socket_drop("ping timeout", std::nullopt);
    events.on_reconnect(1200, 0);
    events.on_audio_seconds_sent(12.5);
    events.on_audio_seconds_sent(30);
    EXPECT_EQ(doubles_.payloads("session://telemetry"),
              (std::vector<std::string>{R"({"event":"socket_drop","reason":"ping timeout"})",
                                        R"({"event":"reconnect","replayed_ms":1200,"lost_ms":0})",
                                        R"({"event":"audio_seconds_sent","seconds":12.5})",
                                        R"({"event":"audio_seconds_sent","seconds":30})"}));
    EXPECT_FALSE(status_->lock()->closed.has_value());
}

TEST(RejectedTypeName, Names) {
    const struct {
        const char* raw;
        const char* name;
    } cases[] = {
        {R"({"type":"card","at_ms":-1})", "card"},
        {R"({"at_ms":1,"type":"tokens"})", "tokens"},
        {R"( ["ended"] )", "ended"},
        {R"(["card",1])", "unknown"},
        {R"({"type":"card","type":"card"})", "unknown"},
        {R"({"type":"cards"})", "unknown"},
        {R"({"type":5})", "unknown"},
        {R"({"kind":"card"})", "unknown"},
        {R"({"type":"card"} x)", "unknown"},
        {"not json", "unknown"},
        {"", "unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rejected_type_name(c.raw), c.name) << c.raw;
    }
}

TEST_F(SessionEventsTest, RejectedFramesAreCappedPerType) {
    auto events = make();
    for (int i = 0; i < 21; ++i) {
        events.on_rejected(R"({"type":"card"})", "card: at_ms is negative");
    }
    events.on_rejected(R"({"type":"tokens"})", "tokens: empty");
    const auto rejected = doubles_.payloads("session://rejected");
    ASSERT_EQ(rejected.size(), 21U);
    EXPECT_EQ(std::count(rejected.begin(), rejected.end(), R"("card")"), 20);
    EXPECT_EQ(rejected.back(), R"("tokens")");
    const auto notices = doubles_.payloads("capture://notice");
    ASSERT_EQ(notices.size(), 22U);
    EXPECT_EQ(notices.front(), R"("invalid server message: card: at_ms is negative")");
}

TEST_F(SessionEventsTest, AnswerWindowIsSteeredOnlyWhenThereIsOne) {
    auto [sender, receiver] = platform::make_channel<AnswerMicCommand>();
    {
        auto events = make(sender);
        events.steer_answer_mic(answer::Open{1000});
        auto without = make();
        without.steer_answer_mic(answer::Open{2000});
    }
    auto steered = receiver.try_receive();
    ASSERT_TRUE(steered.has_value());
    EXPECT_EQ(std::get<answer::Open>(*steered).at_ms, 1000U);
    EXPECT_FALSE(receiver.try_receive().has_value());
}

}  // namespace
}  // namespace tarvik::recorder
