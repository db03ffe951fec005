#include "desktop/recorder/answer_window.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "desktop/recorder/recorder_app_double.hpp"

namespace tarvik::recorder {
namespace {

using namespace std::chrono_literals;

class AnswerWindowTest : public ::testing::Test {
  protected:
    void start(std::chrono::milliseconds linger = kAnswerMicLinger) {
        auto [pipeline_sender, pipeline_receiver] = platform::make_channel<PipelineMessage>();
        pipeline_.emplace(std::move(pipeline_receiver));
        auto [sender, receiver] = platform::make_channel<AnswerMicCommand>();
        commands_.emplace(std::move(sender));
        AnswerWindowState state{std::move(receiver),
                                doubles_.app(),
                                pipeline_sender,
                                capture::DevicePreference::system_default(),
                                std::make_shared<CaptureSink>(doubles_.app(), pipeline_sender, std::nullopt),
                                linger};
        thread_ = std::thread([state = std::move(state)]() mutable { answer_window_loop(std::move(state)); });
    }
    void send(AnswerMicCommand command) { ASSERT_TRUE(commands_.value().send(command)); }
    void quit() {
        send(answer::Quit{});
        thread_.join();
    }
    // The answer microphone switches the pipeline received, in order ("on", "off").
    std::vector<std::string> switches() {
        std::vector<std::string> seen;
        while (auto message = pipeline_.value().try_receive()) {
            if (message->kind == PipelineMessage::Kind::AnswerMic) {
                seen.push_back(message->answer_mic_on ? "on" : "off");
            }
        }
        return seen;
    }
    ~AnswerWindowTest() override {
        commands_.reset();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    RecorderAppDouble doubles_;
    std::optional<PipelineReceiver> pipeline_;
    std::optional<AnswerSender> commands_;
    std::thread thread_;
};

TEST_F(AnswerWindowTest, Scenarios) {
    using namespace answer;
    const struct {
        const char* name;
        std::vector<AnswerMicCommand> commands;
        std::vector<std::string> switches;  // a second "on" shows that the microphone had closed
    } cases[] = {
        {"two cards keep it open until both settle", {Open{1}, Open{2}, Close{1}, Open{3}}, {"on", "off"}},
        {"a repeated open adds no window", {Open{1}, Open{1}, Close{1}, Open{2}}, {"on", "off", "on", "off"}},
        {"listening keeps the window", {Open{1}, Answered{1, true}, Open{2}}, {"on", "off"}},
        {"an answer settles it", {Open{1}, Answered{1, false}, Open{2}}, {"on", "off", "on", "off"}},
        {"unknown windows change nothing",
         {Close{5}, Answered{5, false}, Open{1}, Close{9}, Open{2}},
         {"on", "off"}},
        {"disabled ignores opens", {Enable{false}, Open{1}, Enable{true}, Open{2}}, {"on", "off"}},
        {"disabling closes at once",
         {Open{1}, Enable{false}, Open{2}, Enable{true}, Open{3}},
         {"on", "off", "on", "off"}},
        {"quit with the microphone off sends nothing", {}, {}},
    };
    doubles_.add_microphone();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        for (const auto& command : c.commands) {
            send(command);
        }
        quit();
        EXPECT_EQ(switches(), c.switches);
        EXPECT_EQ(doubles_.audio->open_streams("builtin"), 0);
    }
}

TEST_F(AnswerWindowTest, MicrophoneIsOpenWhileAWindowIs) {
    doubles_.add_microphone();
    start();
    send(answer::Open{1});
    auto on = pipeline_.value().receive_for(10s);
    ASSERT_TRUE(on.has_value());
    EXPECT_TRUE(on->answer_mic_on);
    // The switch comes before the open; wait for the capture to be running.
    for (int i = 0; i < 1000 && doubles_.audio->open_streams("builtin") == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(doubles_.audio->open_streams("builtin"), 1);
    send(answer::Close{1});
    auto off = pipeline_.value().receive_for(10s);
    ASSERT_TRUE(off.has_value());
    EXPECT_FALSE(off->answer_mic_on);
    quit();
    EXPECT_EQ(doubles_.audio->open_streams("builtin"), 0);
}

TEST_F(AnswerWindowTest, TheWindowLapsesAfterTheLinger) {
    doubles_.add_microphone();
    start(150ms);
    send(answer::Open{1});
    auto on = pipeline_.value().receive_for(10s);
    ASSERT_TRUE(on.has_value() && on->answer_mic_on);
    auto off = pipeline_.value().receive_for(10s);
    ASSERT_TRUE(off.has_value());
    EXPECT_FALSE(off->answer_mic_on);
    quit();
    EXPECT_TRUE(switches().empty());  // closed once, and Quit found it closed
}

TEST_F(AnswerWindowTest, AMicrophoneThatCannotOpenIsTriedAgainAtTheNextCard) {
    start();  // no input device at all
    send(answer::Open{1});
    send(answer::Open{2});
    quit();
    EXPECT_EQ(switches(), (std::vector<std::string>{"on", "off", "on", "off"}));
    const auto notices = doubles_.payloads("capture://notice");
    ASSERT_EQ(notices.size(), 2U);
    EXPECT_TRUE(notices[0].starts_with(R"("answer mic unavailable: )")) << notices[0];
}

}  // namespace
}  // namespace tarvik::recorder
