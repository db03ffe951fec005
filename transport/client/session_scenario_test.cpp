// Scenarios of the session task against the development server's session stand-in (a real WebSocket
// peer in Node), with shortened timings.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "transport/client/testing/session_harness.hpp"
#include "transport/client/testing/stand_in_process.hpp"

namespace tarvik::transport::testing {
namespace {

namespace json = boost::json;

StandInProcess* stand_in = nullptr;

class StandInEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        stand_in = new StandInProcess(std::filesystem::temp_directory_path() /
                                      ("tarvik-session-scenarios-" + std::to_string(::getpid())));
    }
    void TearDown() override {
        delete stand_in;
        stand_in = nullptr;
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new StandInEnvironment);

// Each test gets its own session id, so the stand-in keeps its script and record apart.
std::string session_id() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("test-") + info->test_suite_name() + "-" + info->name();
}

[[maybe_unused]] const json::array& connections(const json::value& record) { return record.at("connections").as_array(); }

// The client's text frames on one connection, parsed.
std::vector<json::object> texts(const json::value& record, std::size_t connection) {
    std::vector<json::object> parsed;
    for (const auto& text : connections(record).at(connection).at("texts").as_array()) {
        if (text.at("message").is_object()) {
            parsed.push_back(text.at("message").as_object());
        }
    }
    return parsed;
}

[[maybe_unused]] std::vector<std::string> text_types(const json::value& record, std::size_t connection) {
    std::vector<std::string> types;
    for (const auto& text : texts(record, connection)) {
        types.emplace_back(text.at("type").as_string());
    }
    return types;
}

std::vector<std::int64_t> packet_times(const json::value& record, std::int64_t connection) {
    std::vector<std::int64_t> times;
    for (const auto& packet : record.at("packets").as_array()) {
        if (packet.at("connection").as_int64() == connection) {
            times.push_back(packet.at("atMs").as_int64());
        }
    }
    return times;
}

[[maybe_unused]] bool connection_count_at_least(const json::value& record, std::size_t count) {
    return connections(record).size() >= count;
}

TEST(SessionScenario, HelloStateAudioAndStopWithEnded) {
    stand_in->set_script(session_id(), R"({"connections":[{"timelineOffsetMs":5000}]})");
    SessionHarness session(short_timings(stand_in->session_url(session_id())));
    ASSERT_TRUE(session.wait_for([](const SessionEvent& e) { return is_phase(e, CapturePhase::live); }));
    session.send(audio_chunk(0));
    session.send(audio_chunk(100));
    session.send(SessionCommand{SessionCommand::Stop{}});
    ASSERT_TRUE(session.wait_over());

    auto record = stand_in->wait_for_record(session_id(), [](const json::value& r) {
        return connections(r).at(0).at("ended").as_bool();
    });
    ASSERT_EQ(connections(record).size(), 1u);
    const auto sent = texts(record, 0);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(json::serialize(sent[0]), R"({"type":"hello","lecture_id":"lecture-1","token":"token-1"})");
    EXPECT_EQ(json::serialize(sent[1]), R"({"type":"vad","speaking":false,"at_ms":5000})");
    EXPECT_EQ(sent.back().at("type"), "stop");
    EXPECT_EQ(packet_times(record, 0), (std::vector<std::int64_t>{5000, 5020, 5040, 5060, 5080, 5100, 5120, 5140,
                                                                     5160, 5180}));
    EXPECT_TRUE(connections(record).at(0).at("pageErrors").as_array().empty());
    EXPECT_EQ(connections(record).at(0).at("clientClose").at("code").as_int64(), 1000);
    EXPECT_TRUE(record.at("errors").as_array().empty()) << json::serialize(record.at("errors"));

    // Events: connecting, the state, live, the ended message, audio seconds, over.
    const auto& events = session.events();
    ASSERT_GE(events.size(), 5u);
    EXPECT_TRUE(is_phase(events.front(), CapturePhase::connecting));
    ASSERT_NE(as_message(events[1]), nullptr);
    EXPECT_EQ(as_message(events[1])->type, "state");
    EXPECT_TRUE(is_phase(events[2], CapturePhase::live));
    const auto& seconds = std::get<SessionEvent::Telemetry>(events[events.size() - 2].value).event;
    EXPECT_DOUBLE_EQ(std::get<AudioSecondsSent>(seconds).seconds, 0.2);
    EXPECT_NE(as_message(events[events.size() - 3]), nullptr);
    EXPECT_EQ(as_message(events[events.size() - 3])->type, "ended");
}

}  // namespace
}  // namespace tarvik::transport::testing
