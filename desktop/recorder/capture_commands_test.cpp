#include "desktop/recorder/capture_commands.hpp"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/lecture_key_commands.hpp"
#include "desktop/recorder/recorder_app_double.hpp"
#include "desktop/recorder/session_events.hpp"

namespace tarvik::recorder {
namespace {

using namespace std::chrono_literals;

// Holds the computer awake only once the test lets it, so a start can be caught half-way.
class GatedKeepAwake final : public platform::KeepAwake {
  public:
    std::unique_ptr<platform::AwakeHold> hold(const std::string&) override {
        entered_.set_value();
        opened_.wait();
        return std::make_unique<platform::AwakeHold>();
    }
    void wait_entered() { entered_.get_future().wait(); }
    void open() { open_.set_value(); }

  private:
    std::promise<void> entered_;
    std::promise<void> open_;
    std::shared_future<void> opened_ = open_.get_future().share();
};

class CaptureCommandsTest : public ::testing::Test {
  protected:
    CaptureCommandsTest() { doubles_.add_microphone(); }

    Result<void> start(const RecorderApp& app) { return capture_start_on_task(doubles_, app, options_); }

    // A start that pauses half-way (while it holds the computer awake) for `meanwhile` to run.
    Result<void> start_pausing_for(const std::function<void(const RecorderApp&)>& meanwhile) {
        RecorderApp app = doubles_.app();
        auto gate = std::make_shared<GatedKeepAwake>();
        app.keep_awake = gate;
        auto started = std::async(std::launch::async, [&] { return capture_start(app, options_); });
        gate->wait_entered();
        meanwhile(app);
        gate->open();
        while (started.wait_for(1ms) != std::future_status::ready) {
            doubles_.shell->run_pending();
        }
        return started.get();
    }

    std::vector<std::string> statuses() const {
        std::vector<std::string> seen;
        for (const auto& payload : doubles_.payloads("capture://state")) {
            seen.push_back(payload);
        }
        return seen;
    }

    RecorderAppDouble doubles_;
    CaptureOptions options_ = lecture_options(Venue::Room);
};

TEST_F(CaptureCommandsTest, StartInstallsAndAStartWhileLiveIsRefused) {
    ASSERT_TRUE(start(doubles_.app()).has_value());
    {
        auto state = doubles_.state->capture_state.lock();
        ASSERT_TRUE(std::holds_alternative<SlotLive>(state->slot));
        EXPECT_EQ(state->live_generation, 1U);
    }
    auto again = start(doubles_.app());
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "already recording");
    EXPECT_EQ(doubles_.state->generation_counter.load(), 2U);
    EXPECT_EQ(statuses(),
              (std::vector<std::string>{R"({"status":"starting","degraded":false,"elapsedMs":0})"}));

    ASSERT_TRUE(capture_stop(doubles_.app()).has_value());
    EXPECT_TRUE(std::holds_alternative<SlotIdle>(doubles_.state->capture_state.lock()->slot));
    EXPECT_EQ(statuses().back(), R"({"status":"stopping","degraded":false,"elapsedMs":0})");
    EXPECT_TRUE(doubles_.transport(0).log->wait_for("stop"));
    EXPECT_TRUE(doubles_.trace->wait_for("keep-awake released"));
}

TEST_F(CaptureCommandsTest, ALiveLectureGoesWithTheCommandLayer) {
    ASSERT_TRUE(start(doubles_.app()).has_value());
    auto log = doubles_.transport(0).log;
    // The lecture's parts hold copies of the services; none of them may keep the state that owns it.
    doubles_.state.reset();
    EXPECT_EQ(doubles_.keep_awake->holds_active(), 0);
    EXPECT_EQ(doubles_.audio->open_streams("builtin"), 0);
    EXPECT_TRUE(log->wait_released());
    EXPECT_EQ(capture_stop(doubles_.app()).error(), "the recorder has shut down");
}

TEST_F(CaptureCommandsTest, AnAddressThatCanNeverConnectIsRefusedBeforeAnythingStarts) {
    const std::pair<const char*, const char*> cases[] = {
        {"javascript:alert(1)", "unsupported scheme javascript (only ws and wss)"},
        {"file:///tmp/session", "unsupported scheme file (only ws and wss)"},
        {"", "invalid address: not a URL"},
        {"wss:///v1/session", "invalid address: empty host"},
        {"ws://h/v1/session?q=100%", "not followed by two hexadecimal digits"},
    };
    for (const auto& [address, reason] : cases) {
        options_.session_url = address;
        auto refused = start(doubles_.app());
        ASSERT_FALSE(refused) << address;
        EXPECT_TRUE(refused.error().starts_with("the session address cannot be used: ")) << refused.error();
        EXPECT_NE(refused.error().find(reason), std::string::npos) << refused.error();
    }
    EXPECT_TRUE(statuses().empty());
    EXPECT_TRUE(std::holds_alternative<SlotIdle>(doubles_.state->capture_state.lock()->slot));
    EXPECT_EQ(doubles_.keep_awake->holds_active(), 0);
}

TEST_F(CaptureCommandsTest, StopWhileIdleStillReportsStopping) {
    ASSERT_TRUE(capture_stop(doubles_.app()).has_value());
    EXPECT_EQ(statuses(),
              (std::vector<std::string>{R"({"status":"stopping","degraded":false,"elapsedMs":0})"}));
}

TEST_F(CaptureCommandsTest, AFailedStartReportsTheErrorAndFreesTheSlot) {
    doubles_.refuse_transport("tls: no trust anchors");
    auto failed = start(doubles_.app());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "tls: no trust anchors");
    EXPECT_EQ(statuses().back(),
              R"({"status":"error","degraded":false,"elapsedMs":0,"detail":"tls: no trust anchors"})");
    EXPECT_TRUE(start(doubles_.app()).has_value());
}

TEST_F(CaptureCommandsTest, StopWhileStartingStopsTheSessionOnceItIsBuilt) {
    auto started = start_pausing_for([&](const RecorderApp& app) {
        ASSERT_TRUE(capture_stop(app).has_value());
        EXPECT_EQ(capture_start(app, options_).error(), "already recording");
    });
    EXPECT_TRUE(started.has_value());
    EXPECT_TRUE(std::holds_alternative<SlotIdle>(doubles_.state->capture_state.lock()->slot));
    EXPECT_TRUE(doubles_.transport(0).log->wait_for("stop"));
    EXPECT_TRUE(doubles_.trace->wait_for("unregister " + std::to_string(kDefaultTuckChord.id)));
}

TEST_F(CaptureCommandsTest, ALectureThatEndsWhileStartingIsStoppedOnceBuilt) {
    auto started = start_pausing_for([&](const RecorderApp& app) {
        finish_if_current(app, 1);  // the service ended the lecture before the start returned
    });
    EXPECT_TRUE(started.has_value());
    EXPECT_TRUE(std::holds_alternative<SlotIdle>(doubles_.state->capture_state.lock()->slot));
    EXPECT_TRUE(doubles_.transport(0).log->wait_for("stop"));
    EXPECT_TRUE(doubles_.transport(0).log->wait_released());
    // Only the start's own report: the end is the recorder's to report, as "idle" from its events task.
    EXPECT_EQ(statuses(),
              (std::vector<std::string>{R"({"status":"starting","degraded":false,"elapsedMs":0})"}));
}

TEST_F(CaptureCommandsTest, KeysChangedWhileStartingAreAppliedAtTheInstall) {
    const KeyChord alt_f1 = KeyChord::make(modifier::kAlt, key_code::kF1);
    doubles_.shortcuts->hold_elsewhere(alt_f1);  // refused: the lecture still goes live
    auto started = start_pausing_for([&](const RecorderApp& app) {
        ASSERT_TRUE(keys_set(app, {"Mod+Alt+Space", "Alt+F1"}).has_value());
    });
    ASSERT_TRUE(started.has_value());
    std::optional<RecorderSession> live;
    {
        auto state = doubles_.state->capture_state.lock();
        live.emplace(std::move(std::get<SlotLive>(state->slot).session));
        state->slot = SlotIdle{};
    }
    EXPECT_EQ((*live)->tuck_chord, alt_f1);
    EXPECT_TRUE((*live)->assist_registered);
    EXPECT_FALSE((*live)->tuck_registered);
    EXPECT_FALSE(doubles_.shortcuts->is_registered(kDefaultTuckChord));
    EXPECT_TRUE(doubles_.shortcuts->is_registered(kDefaultAssistChord));
}

TEST_F(CaptureCommandsTest, ALectureReportsStartingStoppingAndIdleInThatOrder) {
    ASSERT_TRUE(start(doubles_.app()).has_value());
    ASSERT_TRUE(doubles_.transport(0).events.has_value());
    SessionEvents events(std::move(*doubles_.transport(0).events));
    events.on_phase(SessionPhase::Live);
    ASSERT_TRUE(capture_stop(doubles_.app()).has_value());
    ASSERT_TRUE(doubles_.transport(0).log->wait_for("stop"));
    events.on_phase(SessionPhase::Over);  // the service has answered the stop
    std::vector<std::string> seen;
    for (const auto& payload : statuses()) {
        seen.push_back(payload.substr(0, payload.find(',')));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"status":"starting")", R"({"status":"recording")",
                                              R"({"status":"stopping")", R"({"status":"idle")"}));
}

TEST_F(CaptureCommandsTest, AStoppedLectureIsOpenUntilItsSessionIsOver) {
    const RecorderApp app = doubles_.app();
    EXPECT_FALSE(lecture_running(app));
    EXPECT_TRUE(wait_for_lectures_over(app, 0ms));
    ASSERT_TRUE(start(app).has_value());
    EXPECT_TRUE(lecture_running(app));
    SessionEvents events(std::move(*doubles_.transport(0).events));
    events.on_phase(SessionPhase::Live);
    ASSERT_TRUE(capture_stop(app).has_value());
    EXPECT_FALSE(lecture_running(app));
    EXPECT_FALSE(
        wait_for_lectures_over(app, 20ms));  // stopping: its last audio and stop are still on the way

    auto waiter = std::async(std::launch::async, [&] { return wait_for_lectures_over(app, 30s); });
    events.on_phase(SessionPhase::Over);
    EXPECT_TRUE(waiter.get());

    doubles_.refuse_transport("tls: no trust anchors");
    ASSERT_FALSE(start(app).has_value());
    EXPECT_TRUE(wait_for_lectures_over(app, 0ms));  // a start that failed leaves nothing open
}

// What capture_state answers a page that loads at each step of a lecture.
TEST_F(CaptureCommandsTest, TheStateAnswerFollowsTheLecture) {
    const auto answer = [this] {
        auto payload = capture_state(doubles_.app());
        EXPECT_TRUE(payload.has_value());
        auto json = capture_state_json(payload.value_or(CaptureStatePayload{}));
        return std::regex_replace(json.value_or(""), std::regex("\"elapsedMs\":[0-9]+"), "\"elapsedMs\":N");
    };
    options_.lecture_id = "lecture-7";
    EXPECT_EQ(answer(), R"({"status":"idle","degraded":false,"elapsedMs":N})");
    ASSERT_TRUE(start(doubles_.app()).has_value());
    EXPECT_EQ(answer(), R"({"status":"starting","degraded":false,"elapsedMs":N,"lectureId":"lecture-7"})");
    SessionEvents events(std::move(*doubles_.transport(0).events));
    events.on_phase(SessionPhase::Reconnecting);
    EXPECT_EQ(answer(), R"({"status":"recording","degraded":true,"elapsedMs":N,"lectureId":"lecture-7"})");
    ASSERT_TRUE(capture_stop(doubles_.app()).has_value());
    EXPECT_EQ(answer(), R"({"status":"idle","degraded":false,"elapsedMs":N})");
}

TEST_F(CaptureCommandsTest, ASessionOfAStaleGenerationIsStoppedAndLeavesTheSlotAlone) {
    auto started = start_pausing_for([&](const RecorderApp&) {
        doubles_.state->capture_state.lock()->slot = SlotStarting{7, std::nullopt, false};
    });
    EXPECT_TRUE(started.has_value());
    {
        auto state = doubles_.state->capture_state.lock();
        ASSERT_TRUE(std::holds_alternative<SlotStarting>(state->slot));
        EXPECT_EQ(std::get<SlotStarting>(state->slot).generation, 7U);
    }
    EXPECT_TRUE(doubles_.transport(0).log->wait_for("stop"));
}

TEST_F(CaptureCommandsTest, AnInstallThatFindsTheStatePoisonedDropsTheSession) {
    auto started = start_pausing_for([&](const RecorderApp&) {
        try {
            auto locked = doubles_.state->capture_state.lock();
            throw std::runtime_error("a command failed inside");
        } catch (const std::runtime_error&) {
        }
    });
    EXPECT_EQ(started.error(), "capture state is poisoned");
    EXPECT_TRUE(doubles_.transport(0).log->wait_released());
    EXPECT_TRUE(doubles_.trace->wait_for("unregister " + std::to_string(kDefaultAssistChord.id)));
    EXPECT_FALSE(doubles_.shortcuts->is_registered(kDefaultAssistChord));
}

TEST_F(CaptureCommandsTest, APoisonedStateRefusesEveryCommand) {
    try {
        auto locked = doubles_.state->capture_state.lock();
        throw std::runtime_error("a command failed inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(start(doubles_.app()).error(), "capture state is poisoned");
    EXPECT_EQ(capture_stop(doubles_.app()).error(), "capture state is poisoned");
    EXPECT_EQ(capture_state(doubles_.app()).error(), "capture state is poisoned");
    EXPECT_TRUE(statuses().empty());
}

}  // namespace
}  // namespace tarvik::recorder
