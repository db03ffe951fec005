#include "desktop/recorder/session_transport.hpp"

#include <gtest/gtest.h>

#include "desktop/recorder/recorder_app_double.hpp"
#include "transport/protocol/validation.hpp"

namespace tarvik::recorder {
namespace {

using transport::SessionEvent;

SessionEvent message(const char* frame) {
    return SessionEvent{SessionEvent::Message{protocol::parse_server_message(frame).value()}};
}

std::string describe(const AnswerMicCommand& command) {
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, answer::Open>) {
                return "open " + std::to_string(c.at_ms);
            } else if constexpr (std::is_same_v<C, answer::Close>) {
                return "close " + std::to_string(c.at_ms);
            } else if constexpr (std::is_same_v<C, answer::Answered>) {
                return "answered " + std::to_string(c.at_ms) + (c.listening ? " listening" : "");
            } else if constexpr (std::is_same_v<C, answer::Enable>) {
                return c.enabled ? "enable" : "disable";
            } else {
                return "quit";
            }
        },
        command);
}

TEST(SessionEventsTask, ServiceMessagesSteerTheAnswerWindowAndReachTheWindows) {
    RecorderAppDouble doubles;
    auto status = std::make_shared<RecorderStatus>();
    auto [sender, receiver] = platform::make_channel<AnswerMicCommand>();
    int ends = 0;
    SessionEvents handler(
        SessionEventsInputs{StatusReporter(doubles.app(), std::chrono::steady_clock::now(), status), sender,
                            [&ends] { ++ends; }});
    for (
        const char* frame : {
            R"({"type":"state","role":"listener","session_id":"s","timeline_offset_ms":0})",
            R"({"type":"card","trigger":"name","at_ms":100,"concept":"c","context":"x","fragments":[]})",
            R"({"type":"card","trigger":"question","at_ms":200,"concept":"c","context":"x","fragments":[]})",
            R"({"type":"card","trigger":"assist","at_ms":300,"concept":"c","context":"x","fragments":[],"lookup":"thinking"})",
            R"({"type":"card_withdrawn","at_ms":100})",
            R"({"type":"answer","at_ms":100,"state":"listening"})",
            R"({"type":"answer","at_ms":100,"state":"right"})",
            R"({"type":"ack","at_ms":100})",
        }) {
        handle_session_event(handler, message(frame));
    }
    handle_session_event(handler, SessionEvent{SessionEvent::Telemetry{
                                      transport::SocketDrop{"replaced", transport::CloseKind::replaced}}});
    handle_session_event(handler, SessionEvent{SessionEvent::Phase{transport::CapturePhase::over}});
    handle_session_event(handler, SessionEvent{SessionEvent::Rejected{R"({"type":"card"})", "card: bad"}});

    std::vector<std::string> steered;
    while (auto command = receiver.try_receive()) {
        steered.push_back(describe(*command));
    }
    EXPECT_EQ(steered, (std::vector<std::string>{"disable", "open 100", "close 100", "answered 100 listening",
                                                 "answered 100"}));
    EXPECT_EQ(doubles.payloads("session://message").size(), 8U);  // cards that open nothing are still shown
    EXPECT_EQ(doubles.payloads("session://telemetry"),
              (std::vector<std::string>{R"({"event":"socket_drop","reason":"replaced"})"}));
    ASSERT_EQ(doubles.payloads("capture://state").size(), 1U);
    EXPECT_NE(doubles.payloads("capture://state")[0].find(R"("status":"idle")"), std::string::npos);
    EXPECT_NE(doubles.payloads("capture://state")[0].find(R"("closed":"replaced")"), std::string::npos);
    EXPECT_EQ(doubles.payloads("session://rejected"), (std::vector<std::string>{R"("card")"}));
    EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace tarvik::recorder
