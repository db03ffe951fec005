// Scenarios of the session task against the development server's session stand-in (a real WebSocket
// peer in Node), with shortened timings.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/json.hpp>

#include "platform/log/log_double.hpp"
#include "transport/client/session_inbox.hpp"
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
        const auto record_dir = stand_in->record_dir();
        delete stand_in;
        stand_in = nullptr;
        std::filesystem::remove_all(record_dir);
    }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new StandInEnvironment);

// Each test gets its own session id, so the stand-in keeps its script and record apart.
std::string session_id() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("test-") + info->test_suite_name() + "-" + info->name();
}

const json::array& connections(const json::value& record) {
    return record.at("connections").as_array();
}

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

std::vector<std::string> text_types(const json::value& record, std::size_t connection) {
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

TEST(SessionScenario, HelloStateAudioAndStopWithEnded) {
    stand_in->set_script(session_id(), R"({"connections":[{"timelineOffsetMs":5000}],
        "feed":[{"atMs":5200,"message":{"type":"class_over","stops_at":9000}}]})");
    // Quiet by default: a lecture that runs normally logs nothing.
    const platform::ScopedLogDouble log(platform::log_level_from_environment());
    SessionHarness session(short_timings(stand_in->session_url(session_id())));
    ASSERT_TRUE(session.wait_for([](const SessionEvent& e) { return is_phase(e, CapturePhase::live); }));
    session.send(audio_chunk(0));
    session.send(audio_chunk(100));
    // The feed plays on the audio timeline: once 5200 ms of session time have arrived.
    ASSERT_TRUE(session.wait_for([](const SessionEvent& e) { return message_type(e) == "class_over"; }));
    session.send(SessionCommand{SessionCommand::Stop{}});
    ASSERT_TRUE(session.wait_over());

    auto record = stand_in->wait_for_record(
        session_id(), [](const json::value& r) { return connections(r).at(0).at("ended").as_bool(); });
    ASSERT_EQ(connections(record).size(), 1u);
    const auto sent = texts(record, 0);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(json::serialize(sent[0]), R"({"type":"hello","lecture_id":"lecture-1","token":"token-1"})");
    EXPECT_EQ(json::serialize(sent[1]), R"({"type":"vad","speaking":false,"at_ms":5000})");
    EXPECT_EQ(sent.back().at("type"), "stop");
    EXPECT_EQ(packet_times(record, 0),
              (std::vector<std::int64_t>{5000, 5020, 5040, 5060, 5080, 5100, 5120, 5140, 5160, 5180}));
    EXPECT_TRUE(connections(record).at(0).at("pageErrors").as_array().empty());
    EXPECT_EQ(connections(record).at(0).at("clientClose").at("code").as_int64(), 1000);
    EXPECT_TRUE(record.at("errors").as_array().empty()) << json::serialize(record.at("errors"));

    // Events: connecting, the state, live, the ended message, audio seconds, over.
    const auto& events = session.events();
    ASSERT_GE(events.size(), 5u);
    EXPECT_TRUE(is_phase(events.front(), CapturePhase::connecting));
    ASSERT_NE(as_message(events[1]), nullptr);
    EXPECT_EQ(message_type(events[1]), "state");
    EXPECT_TRUE(is_phase(events[2], CapturePhase::live));
    const auto& seconds = std::get<SessionEvent::Telemetry>(events[events.size() - 2].value).event;
    EXPECT_DOUBLE_EQ(std::get<AudioSecondsSent>(seconds).seconds, 0.2);
    EXPECT_NE(as_message(events[events.size() - 3]), nullptr);
    EXPECT_EQ(message_type(events[events.size() - 3]), "ended");
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

bool wait_phase(SessionHarness& session, CapturePhase phase, std::chrono::milliseconds limit = 20s) {
    return session.wait_for([phase](const SessionEvent& e) { return is_phase(e, phase); }, limit).has_value();
}

std::size_t count_phase(const SessionHarness& session, CapturePhase phase) {
    return static_cast<std::size_t>(std::ranges::count_if(
        session.events(), [phase](const SessionEvent& e) { return is_phase(e, phase); }));
}

std::vector<const SocketDrop*> drops(const SessionHarness& session) {
    std::vector<const SocketDrop*> found;
    for (const auto& event : session.events()) {
        if (const auto* drop = as_socket_drop(event)) {
            found.push_back(drop);
        }
    }
    return found;
}

std::vector<std::string> rejected_raw(const SessionHarness& session) {
    std::vector<std::string> raw;
    for (const auto& event : session.events()) {
        if (const auto* rejected = std::get_if<SessionEvent::Rejected>(&event.value)) {
            raw.push_back(rejected->raw);
        }
    }
    return raw;
}

std::vector<std::string> request_values(const json::value& record, std::size_t connection,
                                        std::string_view type, std::string_view key) {
    std::vector<std::string> values;
    for (const auto& text : texts(record, connection)) {
        if (text.at("type").as_string() == type) {
            values.push_back(json::serialize(text.at(key)));
        }
    }
    return values;
}

TEST(SessionScenario, ArrayFormStateMakesAListenerThatSendsNoAudio) {
    stand_in->set_script(
        session_id(), R"({"connections":[{"stateForm":"array","role":"listener","timelineOffsetMs":1000}]})");
    SessionHarness session(short_timings(stand_in->session_url(session_id())));
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    session.send(speech_start(0));
    session.send(audio_chunk(0));
    session.send(request(protocol::client::SelfSpeech{100, 200}));
    session.send(request(pin_professor_request("seg-1")));
    session.send(SessionCommand{SessionCommand::Stop{}});
    ASSERT_TRUE(session.wait_over());

    auto record = stand_in->record(session_id());
    EXPECT_EQ(text_types(record, 0), (std::vector<std::string>{"hello", "pin_professor", "stop"}));
    EXPECT_TRUE(record.at("packets").as_array().empty());
    EXPECT_EQ(connections(record).at(0).at("pings").as_array().size(), 1u);
    ASSERT_NE(as_message(session.events().at(1)), nullptr);
    EXPECT_EQ(message_type(session.events().at(1)), "state");
}

TEST(SessionScenario, EachCloseDuringHelloEndsOrRetriesAsItsKindSays) {
    struct Case {
        const char* name;
        const char* script;
        std::optional<CloseKind> ends_with;
        const char* drop_text;
    };
    const Case cases[] = {
        {"replaced", R"({"connections":[{"hello":{"close":4001,"reason":"replaced"}}]})", CloseKind::replaced,
         "closed by server (4001): replaced"},
        {"refused", R"({"connections":[{"hello":{"close":1008,"reason":"not yours"}}]})", CloseKind::refused,
         "closed by server (1008): not yours"},
        {"hello first", R"({"connections":[{"hello":{"close":1008,"reason":"hello first"}},{}]})",
         std::nullopt, ""},
        {"no code", R"({"connections":[{"hello":"close-without-code"},{}]})", std::nullopt, ""},
        {"hang-up", R"({"connections":[{"hello":"hang-up"},{}]})", std::nullopt, ""},
        {"upgrade refused", R"({"connections":[{"refuseUpgrade":503},{}]})", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = session_id() + "-" + std::to_string(&c - cases);
        stand_in->set_script(id, c.script);
        SessionHarness session(short_timings(stand_in->session_url(id)));
        if (c.ends_with) {
            ASSERT_TRUE(session.wait_over());
            const auto found = drops(session);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0]->kind, *c.ends_with);
            EXPECT_EQ(found[0]->reason, c.drop_text);
            EXPECT_EQ(connections(stand_in->record(id)).size(), 1u);
        } else {
            ASSERT_TRUE(wait_phase(session, CapturePhase::live));
            EXPECT_TRUE(drops(session).empty());
            EXPECT_EQ(count_phase(session, CapturePhase::reconnecting), 0u);
            EXPECT_EQ(connections(stand_in->record(id)).size(), 2u);
            session.release_commands();
            ASSERT_TRUE(session.wait_over());
        }
    }
}

TEST(SessionScenario, DropWhileLiveResumesReplaysTheUnacknowledgedAudioAndRequeuesRequests) {
    // The first connection acknowledges 600 ms, answers nothing, withholds pongs and is cut after the assist.
    stand_in->set_script(session_id(), R"({"connections":[
        {"timelineOffsetMs":5000,"ackEveryPackets":30,"pongs":"withheld","answerRequests":false,
         "fault":{"afterMessages":14,"action":"drop"}},
        {"timelineOffsetMs":5000}]})");
    const platform::ScopedLogDouble log(platform::LogLevel::debug);  // as with TARVIK_VERBOSE=1
    const std::string url = stand_in->session_url(session_id());
    SessionHarness session(short_timings(url));
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    for (std::uint64_t t = 0; t < 1000; t += 100) {
        session.send(audio_chunk(t));
    }
    session.send(request(assist_request()));
    ASSERT_TRUE(session.wait_for([](const SessionEvent& e) {
        const auto* message = as_message(e);
        return message != nullptr && protocol::type_name(*message) == "assist_empty";
    }));
    session.release_commands();
    ASSERT_TRUE(session.wait_over());

    const auto found = drops(session);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->kind, CloseKind::none);
    EXPECT_EQ(count_phase(session, CapturePhase::live), 2u);
    EXPECT_EQ(count_phase(session, CapturePhase::reconnecting), 1u);
    const auto reconnect =
        std::ranges::find_if(session.events(), [](const SessionEvent& e) { return as_reconnect(e); });
    ASSERT_NE(reconnect, session.events().end());
    EXPECT_EQ(as_reconnect(*reconnect)->replayed_ms, 400u);
    EXPECT_EQ(as_reconnect(*reconnect)->lost_ms, 0u);

    auto record = stand_in->record(session_id());
    const auto resumed = texts(record, 1);
    ASSERT_GE(resumed.size(), 4u);
    EXPECT_EQ(json::serialize(resumed[1]),
              R"({"type":"resume","session_id":")" + session_id() +
                  R"(","last_ack_ms":5600,"buffer_from_ms":5000,"buffer_to_ms":6000})");
    EXPECT_EQ(json::serialize(resumed[2]), R"({"type":"vad","speaking":false,"at_ms":5600})");
    EXPECT_EQ(resumed[3].at("type"), "assist");
    std::vector<std::int64_t> replayed;
    for (std::int64_t t = 5600; t < 6000; t += 20) {
        replayed.push_back(t);
    }
    EXPECT_EQ(packet_times(record, 1), replayed);
    EXPECT_EQ(request_values(record, 0, "assist", "type").size(), 1u);
    EXPECT_TRUE(record.at("errors").as_array().empty()) << json::serialize(record.at("errors"));

    // The verbose log tells of the drop and the resume, and never of the token or the session address.
    const auto lines = log.lines();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "info transport: connection dropped, reconnecting: " + found[0]->reason,
                         "info transport: session resumed: 400 ms of audio sent again"}));
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("token-1"), std::string::npos) << line;
        EXPECT_EQ(line.find(url), std::string::npos) << line;
    }
}

TEST(SessionScenario, TwoRestartDropsWithTheReplayUnacknowledgedTrimItToThirtySeconds) {
    const char* restart =
        R"({"ackEveryPackets":0,"fault":{"afterPackets":2000,"action":{"close":1012,"reason":"restart"}}})";
    stand_in->set_script(
        session_id(), std::string(R"({"connections":[)") + restart + "," + restart + "," + restart + ",{}]}");
    SessionHarness session(short_timings(stand_in->session_url(session_id())));
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    for (std::uint64_t t = 0; t < 40'000; t += 100) {
        session.send(audio_chunk(t));
    }
    auto record = stand_in->wait_for_record(session_id(), [](const json::value& r) {
        return connections(r).size() >= 4 && connections(r).at(3).at("audioPackets").as_int64() >= 1500;
    });
    ASSERT_EQ(connections(record).size(), 4u);
    for (std::size_t connection : {1u, 2u}) {
        EXPECT_EQ(texts(record, connection).at(1).at("buffer_from_ms").as_int64(), 0) << connection;
        EXPECT_EQ(packet_times(record, static_cast<std::int64_t>(connection)).size(), 2000u) << connection;
    }
    const auto resume = texts(record, 3).at(1);
    EXPECT_EQ(resume.at("buffer_from_ms").as_int64(), 10'000);
    EXPECT_EQ(resume.at("buffer_to_ms").as_int64(), 40'000);
    const auto times = packet_times(record, 3);
    ASSERT_EQ(times.size(), 1500u);
    EXPECT_EQ(times.front(), 10'000);
    session.release_commands();
    ASSERT_TRUE(session.wait_over());
    for (const auto* drop : drops(session)) {
        EXPECT_EQ(drop->reason, "closed by server (1012): restart");
    }
    std::vector<std::uint64_t> lost;
    for (const auto& event : session.events()) {
        if (const auto* reconnect = as_reconnect(event)) {
            lost.push_back(reconnect->lost_ms);
        }
    }
    EXPECT_EQ(lost, (std::vector<std::uint64_t>{0, 0, 10'000}));
}

TEST(SessionScenario, OnlyAnEightBytePongConfirmsTheRequestsBeforeIt) {
    for (const char* pongs : {"echo", "seven-bytes"}) {
        SCOPED_TRACE(pongs);
        const std::string id = session_id() + "-" + pongs;
        stand_in->set_script(
            id, std::string(R"({"connections":[{"answerRequests":false,"pongs":")") + pongs +
                    R"(","fault":{"afterMessages":2,"action":{"close":1001,"reason":"going away"}}},{}]})");
        SessionHarness session(short_timings(stand_in->session_url(id)));
        ASSERT_TRUE(wait_phase(session, CapturePhase::live));
        session.send(request(pin_professor_request("seg-1")));
        stand_in->wait_for_record(id, [](const json::value& r) {
            return !connections(r).at(0).at("pongsSent").as_array().empty();
        });
        session.send(audio_chunk(0));  // its vad frame is the second message: the stand-in closes
        ASSERT_TRUE(wait_phase(session, CapturePhase::reconnecting));
        ASSERT_TRUE(wait_phase(session, CapturePhase::live));
        session.send(request(pin_professor_request("seg-2")));
        auto record = stand_in->wait_for_record(id, [](const json::value& r) {
            return connections(r).size() >= 2 &&
                   std::ranges::count(request_values(r, 1, "pin_professor", "segment_id"), R"("seg-2")") > 0;
        });
        const auto resent = request_values(record, 1, "pin_professor", "segment_id");
        if (std::string_view(pongs) == "echo") {
            EXPECT_EQ(resent, (std::vector<std::string>{R"("seg-2")"}));
        } else {
            EXPECT_EQ(resent, (std::vector<std::string>{R"("seg-1")", R"("seg-2")"}));
        }
    }
}

// The steady clock, noting each back-off wait as it is asked for.
class NotingSessionClock final : public SessionClock {
  public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    boost::asio::awaitable<void> wait_until(SessionInbox& inbox, std::optional<std::uint64_t> connection,
                                            bool want_commands,
                                            std::chrono::steady_clock::time_point wake) override {
        {
            std::lock_guard lock(mutex_);
            waits_.push_back(wake - now());
        }
        co_await inbox.wait(connection, want_commands, wake);
    }
    std::vector<std::chrono::steady_clock::duration> waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::chrono::steady_clock::duration> waits_;
};

TEST(SessionScenario, OnlyAStableConnectionResetsTheBackOff) {
    // Two refused upgrades raise the back-off to four times the base; the accepted connection is then
    // dropped after 300 ms. Counted as stable, the next delay is back at the base (160 to 240 ms);
    // otherwise it is four times that (640 to 960 ms). The delay is read as the back-off asks for it, so a
    // slow machine cannot stretch it.
    for (const bool stable : {true, false}) {
        SCOPED_TRACE(stable ? "stable" : "not stable");
        const std::string id = session_id() + (stable ? "-stable" : "-short");
        stand_in->set_script(id, R"({"connections":[{"refuseUpgrade":503},{"refuseUpgrade":503},
            {"fault":{"afterMessages":1,"action":{"close":1001,"reason":""}}},{}]})");
        auto config = short_timings(stand_in->session_url(id));
        config.backoff_base = 200ms;
        config.backoff_cap = 10s;
        config.stable_connection = stable ? 200ms : 30s;
        auto clock = std::make_shared<NotingSessionClock>();
        config.back_off_clock = clock;
        SessionHarness session(config);
        ASSERT_TRUE(wait_phase(session, CapturePhase::live));
        const std::size_t waits_before_drop = clock->waits().size();
        std::this_thread::sleep_for(300ms);  // how long the connection stays live is the point of the test
        session.send(audio_chunk(0));
        ASSERT_TRUE(wait_phase(session, CapturePhase::reconnecting));
        ASSERT_TRUE(wait_phase(session, CapturePhase::live));
        const auto waits = clock->waits();
        ASSERT_GT(waits.size(), waits_before_drop);
        const auto delay = waits[waits_before_drop];
        if (stable) {
            EXPECT_LT(delay, 500ms);
        } else {
            EXPECT_GE(delay, 600ms);
        }
    }
}

TEST(SessionScenario, SilentServiceIsGivenUpAfterTheSilenceTime) {
    stand_in->set_script(session_id(),
                         R"({"connections":[{"fault":{"afterMessages":0,"action":"silence"}},{}]})");
    auto config = short_timings(stand_in->session_url(session_id()));
    config.silence_timeout = 400ms;
    config.keepalive_interval = 100ms;
    SessionHarness session(config);
    ASSERT_TRUE(wait_phase(session, CapturePhase::reconnecting));
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    const auto found = drops(session);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0]->reason.starts_with("nothing from the service for ")) << found[0]->reason;
    auto record = stand_in->record(session_id());
    EXPECT_FALSE(connections(record).at(0).at("pings").as_array().empty());  // keep-alive pings, unanswered
    EXPECT_TRUE(connections(record).at(0).at("pongsSent").as_array().empty());
}

TEST(SessionScenario, WriteThatMissesItsDeadlineDropsTheConnection) {
    stand_in->set_script(session_id(),
                         R"({"connections":[{"fault":{"afterMessages":0,"action":"slow-reader"}},{}]})");
    auto config = short_timings(stand_in->session_url(session_id()));
    config.send_timeout_base = 200ms;
    config.replay_window_ms = 2'000;
    SessionHarness session(config);
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    // 20 kB chunks until the socket buffers are full and a write stalls.
    std::uint64_t t = 0;
    while (!session.wait_for([](const SessionEvent& e) { return is_phase(e, CapturePhase::reconnecting); },
                             50ms)) {
        ASSERT_LT(t, 600'000u) << "no write ever stalled";
        for (int i = 0; i < 50; ++i, t += 100) {
            session.send(audio_chunk(t, 4000));
        }
    }
    const auto found = drops(session);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0]->reason.starts_with("send: not taken in ")) << found[0]->reason;
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
}

TEST(SessionScenario, CardDismissedIsNeverSentTwice) {
    stand_in->set_script(session_id(), R"({"connections":[
        {"pongs":"withheld","answerRequests":false,"fault":{"afterMessages":3,"action":{"close":1001,"reason":""}}},
        {}]})");
    auto config = short_timings(stand_in->session_url(session_id()));
    // Long enough for the test to send during the back-off however busy the machine is.
    config.backoff_base = 1500ms;
    config.backoff_cap = 1500ms;
    SessionHarness session(config);
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    session.send(request(card_dismissed_request(1)));
    session.send(request(pin_professor_request("seg-a")));
    session.send(audio_chunk(0));
    ASSERT_TRUE(wait_phase(session, CapturePhase::reconnecting));
    session.send(request(card_dismissed_request(2)));  // during the back-off: dropped
    session.send(request(pin_professor_request("seg-b")));
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    auto record = stand_in->wait_for_record(session_id(), [](const json::value& r) {
        return connections(r).size() >= 2 && !connections(r).at(1).at("pings").as_array().empty();
    });
    EXPECT_EQ(request_values(record, 0, "card_dismissed", "at_ms"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(request_values(record, 1, "card_dismissed", "at_ms").empty());
    EXPECT_EQ(request_values(record, 1, "pin_professor", "segment_id"),
              (std::vector<std::string>{R"("seg-a")", R"("seg-b")"}));
}

TEST(SessionScenario, StopDuringBackOffGoesOutWithTheNextConnectionOrLapses) {
    // The service drops the connection; the stop comes during the back-off. If the next connection goes
    // live within the grace time the stop leads its first batch; if not, the session ends unsent.
    for (const bool reconnects : {true, false}) {
        SCOPED_TRACE(reconnects ? "reconnects" : "grace passes");
        const std::string id = session_id() + (reconnects ? "-reconnects" : "-lapses");
        stand_in->set_script(
            id, std::string(R"({"connections":[{"fault":{"afterMessages":1,"action":"drop"}},)") +
                    (reconnects ? "{}" : R"({"refuseUpgrade":503})") + "]}");
        auto config = short_timings(stand_in->session_url(id));
        config.backoff_base = 1s;
        config.backoff_cap = 1s;
        config.stop_grace = reconnects ? 5s : 300ms;
        SessionHarness session(config);
        ASSERT_TRUE(wait_phase(session, CapturePhase::live));
        session.send(audio_chunk(0));
        ASSERT_TRUE(wait_phase(session, CapturePhase::reconnecting));
        session.send(SessionCommand{SessionCommand::Stop{}});
        ASSERT_TRUE(session.wait_over());
        const bool ended = std::ranges::any_of(
            session.events(), [](const SessionEvent& e) { return message_type(e) == "ended"; });
        EXPECT_EQ(ended, reconnects);
        auto record = stand_in->record(id);
        if (reconnects) {
            const auto types = text_types(record, 1);
            ASSERT_GE(types.size(), 2u);
            EXPECT_EQ(types[1], "resume");
            EXPECT_EQ(types.back(), "stop");
        } else {
            for (std::size_t connection = 0; connection < connections(record).size(); ++connection) {
                EXPECT_EQ(std::ranges::count(text_types(record, connection), "stop"), 0) << connection;
            }
        }
    }
}

TEST(SessionScenario, StopWithoutAnAnswerEndsAfterTheGraceTime) {
    stand_in->set_script(session_id(), R"({"connections":[{"onStop":"ignore"}]})");
    auto config = short_timings(stand_in->session_url(session_id()));
    config.stop_grace = 300ms;
    SessionHarness session(config);
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    session.send(SessionCommand{SessionCommand::Stop{}});
    ASSERT_TRUE(session.wait_over());
    EXPECT_TRUE(std::ranges::none_of(session.events(),
                                     [](const SessionEvent& e) { return message_type(e) == "ended"; }));
    auto record = stand_in->wait_for_record(
        session_id(), [](const json::value& r) { return connections(r).at(0).at("ended").as_bool(); });
    EXPECT_EQ(text_types(record, 0).back(), "stop");
    EXPECT_EQ(connections(record).at(0).at("clientClose").at("code").as_int64(), 1000);
}

TEST(SessionScenario, ASessionNeverAcceptedIsReportedUnreachableAndTriesOn) {
    std::uint16_t closed_port = 0;
    {
        boost::asio::io_context context;
        boost::asio::ip::tcp::acceptor probe(
            context, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
        closed_port = probe.local_endpoint().port();
    }
    auto config = short_timings("ws://127.0.0.1:" + std::to_string(closed_port) + "/v1/session");
    config.unreachable_after = 300ms;
    config.stop_grace = 300ms;
    SessionHarness session(config);
    auto report = session.wait_for([](const SessionEvent& e) {
        const auto* telemetry = std::get_if<SessionEvent::Telemetry>(&e.value);
        return telemetry != nullptr && std::holds_alternative<Unreachable>(telemetry->event);
    });
    ASSERT_TRUE(report);
    const auto& reason = std::get<Unreachable>(std::get<SessionEvent::Telemetry>(report->value).event).reason;
    EXPECT_TRUE(reason.starts_with("connect: ")) << reason;
    EXPECT_FALSE(std::ranges::any_of(session.events(), [](const SessionEvent& e) {
        return is_phase(e, CapturePhase::over);
    })) << "the task gives up nothing on the report";
    session.send(SessionCommand{SessionCommand::Stop{}});
    EXPECT_TRUE(session.wait_over());
}

TEST(SessionScenario, BadAndOversizedFramesAreRejectedAndTheConnectionLives) {
    const std::string big = "\"" + std::string(3000, 'x') + "\"";
    stand_in->set_script(session_id(),
                         R"({"connections":[{"beforeState":["not json"],"afterState":["also not json",)" +
                             json::serialize(json::value(big)) + "]}]}");
    auto config = short_timings(stand_in->session_url(session_id()));
    config.max_incoming_message_bytes = 2000;
    SessionHarness session(config);
    ASSERT_TRUE(wait_phase(session, CapturePhase::live));
    session.send(SessionCommand{SessionCommand::Stop{}});
    ASSERT_TRUE(session.wait_for([](const SessionEvent& e) { return message_type(e) == "ended"; }));
    ASSERT_TRUE(session.wait_over());
    EXPECT_EQ(rejected_raw(session),
              (std::vector<std::string>{"not json", "also not json", "<3002 text bytes>"}));
    EXPECT_TRUE(drops(session).empty());
}

// Runs last: every stream the stand-in wrote in this suite.
TEST(SessionScenario, OpusinfoAcceptsEveryConnectionsStream) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(stand_in->record_dir())) {
        ++files;
        EXPECT_EQ(opusinfo_complaints(entry.path()), "") << entry.path();
    }
    EXPECT_GE(files, 10u);
}

}  // namespace
}  // namespace tarvik::transport::testing
