#include "desktop/recorder/live_requests.hpp"

#include <gtest/gtest.h>

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/capture_commands.hpp"
#include "desktop/recorder/recorder_app_double.hpp"

namespace tarvik::recorder {
namespace {

namespace client = protocol::client;

class LiveRequestsTest : public ::testing::Test {
  protected:
    LiveRequestsTest() { doubles_.add_microphone(); }

    void start_lecture() { ASSERT_TRUE(capture_start_on_task(doubles_, app_, options_).has_value()); }

    // The requests that reached the session, without the audio the pipeline sends meanwhile.
    std::vector<std::string> requests() {
        std::vector<std::string> sent;
        for (auto& command : doubles_.transport(0).log->commands()) {
            if (command.starts_with('{')) {
                sent.push_back(command);
            }
        }
        return sent;
    }

    std::size_t assist_events() const { return doubles_.payloads("assist://asked").size(); }

    RecorderAppDouble doubles_;
    RecorderApp app_ = doubles_.app();
    CaptureOptions options_ = lecture_options(Venue::Room);
};

TEST_F(LiveRequestsTest, EachRequestReachesTheLiveSessionAsItsClientMessage) {
    start_lecture();
    const std::vector<std::pair<protocol::ClientMessage, std::string>> cases{
        {client::Suggest{}, R"({"type":"suggest"})"},
        {client::KeepGoing{}, R"({"type":"keep_going"})"},
        {client::SetMode{protocol::SessionMode::discussion}, R"({"type":"set_mode","mode":"discussion"})"},
        {client::CardFeedback{0, false}, R"({"type":"card_feedback","at_ms":0,"useful":false})"},
        {client::CardDismissed{18446744073709551615ULL, protocol::CardTrigger::question},
         R"({"type":"card_dismissed","at_ms":18446744073709551615,"trigger":"question"})"},
        {client::PinProfessor{""}, R"({"type":"pin_professor","segment_id":""})"},
    };
    std::vector<std::string> expected;
    for (const auto& [message, text] : cases) {
        EXPECT_TRUE(send_live_request(app_, message).has_value()) << text;
        expected.push_back(text);
    }
    ASSERT_TRUE(request_catch_up(app_, 10).has_value());
    expected.emplace_back(R"({"type":"catch_up","window_min":10})");
    ASSERT_TRUE(request_assist(app_).has_value());
    expected.emplace_back(R"({"type":"assist"})");
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(doubles_.shell->events().back(), (shell::EmittedEvent{std::nullopt, "assist://asked", "null"}));
    EXPECT_EQ(assist_events(), 1U);
}

TEST_F(LiveRequestsTest, CatchUpWindowsOtherThanTwoFiveAndTenAreRefusedFirst) {
    for (const std::uint8_t window : {0, 1, 3, 255}) {
        EXPECT_EQ(request_catch_up(app_, window).error(),
                  "no " + std::to_string(window) + "-minute catch-up");
    }
    EXPECT_EQ(request_catch_up(app_, 2).error(), "no lecture is recording");
    start_lecture();
    EXPECT_EQ(request_catch_up(app_, 3).error(), "no 3-minute catch-up");
    // Refused before the lock: a poisoned state does not change the answer.
    try {
        auto locked = doubles_.state->capture_state.lock();
        throw std::runtime_error("a command failed inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(request_catch_up(app_, 3).error(), "no 3-minute catch-up");
    EXPECT_EQ(request_catch_up(app_, 5).error(), "capture state is poisoned");
    EXPECT_EQ(request_assist(app_).error(), "capture state is poisoned");
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(assist_events(), 0U);
}

TEST_F(LiveRequestsTest, NothingIsSentOrAnnouncedWithoutALiveSession) {
    EXPECT_EQ(request_assist(app_).error(), "no lecture is recording");
    doubles_.state->capture_state.lock()->slot = SlotStarting{1, std::nullopt, false};
    EXPECT_EQ(request_assist(app_).error(), "no lecture is recording");
    EXPECT_EQ(send_live_request(app_, client::Suggest{}).error(), "no lecture is recording");
    doubles_.state->capture_state.lock()->slot = SlotIdle{};

    // The service ended the session; the slot still holds it until the end callback or a stop.
    start_lecture();
    doubles_.transport(0).log->close();
    EXPECT_EQ(request_assist(app_).error(), "no lecture is recording");
    EXPECT_EQ(send_live_request(app_, client::KeepGoing{}).error(), "no lecture is recording");
    EXPECT_EQ(assist_events(), 0U);
}

}  // namespace
}  // namespace tarvik::recorder
