#include "desktop/recorder/start_recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/recorder_app_double.hpp"

namespace tarvik::recorder {
namespace {

using namespace std::chrono_literals;

constexpr const char* kReady = "{\"type\":\"ready\",\"outputDeviceUID\":\"speakers.monitor\"}\n";

CaptureOptions options(Venue venue) {
    return {.venue = venue,
            .microphone = BuiltInMicrophone{},
            .session_url = "ws://127.0.0.1:8787/v1/session",
            .session_token = "token-1",
            .lecture_id = "lecture-1",
            .session_id = "session-1",
            .keys = std::nullopt};
}

// Lines of the trace that are in `wanted`, in trace order.
std::vector<std::string> only(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    std::vector<std::string> kept;
    std::ranges::copy_if(lines, std::back_inserter(kept), [&](const std::string& line) {
        return std::ranges::find(wanted, line) != wanted.end();
    });
    return kept;
}

class StartRecorderTest : public ::testing::Test {
  protected:
    Result<RecorderSession> start(const CaptureOptions& o) {
        return start_recorder(doubles_.app(), o, [ended = ended_] { ++*ended; });
    }

    // Plays the helper once start_recorder has spawned it.
    std::thread play_helper(std::vector<platform::ProcessEvent> events) {
        return std::thread([this, events = std::move(events)] {
            while (doubles_.processes->spawn_count() == 0) {
                std::this_thread::sleep_for(1ms);
            }
            for (const auto& event : events) {
                doubles_.processes->child(0).sink(event);
            }
        });
    }

    static platform::ProcessEvent err(const std::string& text) {
        return platform::StderrChunk{std::vector<std::uint8_t>(text.begin(), text.end())};
    }

    std::string assist_id() const { return std::to_string(kDefaultAssistChord.id); }
    std::string tuck_id() const { return std::to_string(kDefaultTuckChord.id); }

    RecorderAppDouble doubles_;
    std::shared_ptr<int> ended_ = std::make_shared<int>(0);
};

TEST_F(StartRecorderTest, RoomLecture) {
    doubles_.add_microphone();
    auto o = options(Venue::Room);
    o.session_id = "a b&c";
    auto session = start(o);
    ASSERT_TRUE(session.has_value()) << session.error();

    EXPECT_TRUE((*session)->lecture_mic.has_value());
    EXPECT_FALSE((*session)->helper.has_value());
    EXPECT_FALSE((*session)->answer_mic.has_value());
    EXPECT_EQ(doubles_.processes->spawn_count(), 0U);
    EXPECT_EQ(doubles_.audio->open_streams("builtin"), 1);
    EXPECT_EQ(doubles_.keep_awake->holds_active(), 1);

    auto& transport = doubles_.transport(0);
    // The transport adds the id to the address (percent-encoded there: see session_address_test.cpp).
    EXPECT_EQ(transport.settings.session_url, "ws://127.0.0.1:8787/v1/session");
    EXPECT_EQ(transport.settings.session_id, "a b&c");
    EXPECT_EQ(transport.settings.lecture_id, "lecture-1");
    EXPECT_EQ(transport.settings.token, "token-1");
    EXPECT_EQ(transport.settings.pre_skip, 312);  // libopus's 104-sample lookahead at 16 kHz, times three
    EXPECT_FALSE(transport.settings.opus_vendor.empty());
    EXPECT_TRUE(transport.session_started);
    ASSERT_TRUE(transport.events.has_value());
    EXPECT_FALSE(transport.events->answer_mic.has_value());

    EXPECT_EQ((*session)->assist_chord, kDefaultAssistChord);
    EXPECT_EQ((*session)->tuck_chord, kDefaultTuckChord);
    EXPECT_TRUE((*session)->assist_registered && (*session)->tuck_registered);
    EXPECT_EQ(only(doubles_.trace->lines(), {"register " + assist_id(), "register " + tuck_id()}),
              (std::vector<std::string>{"register " + assist_id(), "register " + tuck_id()}));
}

TEST_F(StartRecorderTest, SessionAddressWithAQuery) {
    doubles_.add_microphone();
    auto o = options(Venue::Room);
    o.session_url = "wss://example.test/v1/session?region=eu";
    auto session = start(o);
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(doubles_.transport(0).settings.session_url, "wss://example.test/v1/session?region=eu");
    EXPECT_EQ(doubles_.transport(0).settings.session_id, "session-1");
}

TEST_F(StartRecorderTest, VideoCallWithTheHelper) {
    auto helper = play_helper({err(kReady)});
    auto session = start(options(Venue::VideoCall));
    helper.join();
    ASSERT_TRUE(session.has_value()) << session.error();
    EXPECT_TRUE((*session)->helper.has_value());
    EXPECT_FALSE((*session)->lecture_mic.has_value());
    EXPECT_TRUE((*session)->answer_mic.has_value());
    EXPECT_TRUE(doubles_.transport(0).events->answer_mic.has_value());
    const auto& command = doubles_.processes->child(0).command;
    EXPECT_EQ(command.program.filename(), "TarvikAudioTap");
    EXPECT_EQ(command.args, (std::vector<std::string>{"--rate", "16000"}));
    EXPECT_TRUE(doubles_.payloads("capture://notice").empty());
}

TEST_F(StartRecorderTest, HelperTroubleFallsBackToTheMicrophoneWithOneNotice) {
    doubles_.add_microphone();
    {
        auto helper = play_helper({err("{\"type\":\"error\",\"message\":\"no output device\"}\n")});
        auto session = start(options(Venue::VideoCall));
        helper.join();
        ASSERT_TRUE(session.has_value()) << session.error();
        EXPECT_FALSE((*session)->helper.has_value());
        EXPECT_TRUE((*session)->lecture_mic.has_value());
        EXPECT_FALSE((*session)->answer_mic.has_value());
        EXPECT_TRUE(*doubles_.processes->child(0).stdin_closed);
    }
    doubles_.processes->refuse_next_spawn("No such file or directory");
    auto session = start(options(Venue::VideoCall));
    ASSERT_TRUE(session.has_value()) << session.error();
    EXPECT_EQ(doubles_.payloads("capture://notice"),
              (std::vector<std::string>{R"("system audio unavailable: no output device")",
                                        R"("system audio unavailable: No such file or directory")"}));
}

TEST_F(StartRecorderTest, AHelperThatSaysNothingIsKept) {
    auto session = start(options(Venue::VideoCall));  // waits the whole start wait
    ASSERT_TRUE(session.has_value()) << session.error();
    EXPECT_TRUE((*session)->helper.has_value());
    // A report after the wait is not a fallback any more.
    doubles_.processes->child(0).sink(err("{\"type\":\"error\",\"message\":\"late\"}\n"));
    EXPECT_TRUE(doubles_.payloads("capture://notice").back().find("System capture: late") !=
                std::string::npos);
}

TEST_F(StartRecorderTest, WithoutThreadsForKeepAwakeOrTheAnswerMicTheLectureGoesOn) {
    doubles_.refuse_thread("tv-keep-awake");
    doubles_.refuse_thread("tv-answer-mic");
    auto helper = play_helper({err(kReady)});
    auto session = start(options(Venue::VideoCall));
    helper.join();
    ASSERT_TRUE(session.has_value()) << session.error();
    EXPECT_FALSE((*session)->answer_mic.has_value());
    EXPECT_EQ(doubles_.keep_awake->holds_taken(), 0);
    EXPECT_EQ(doubles_.payloads("capture://notice"),
              (std::vector<std::string>{R"("answer mic unavailable: no threads left")"}));
    stop_session(std::move(*session));  // no keep-awake thread to join
}

TEST_F(StartRecorderTest, AChordHeldElsewhereStaysUnregistered) {
    doubles_.add_microphone();
    doubles_.shortcuts->hold_elsewhere(kDefaultTuckChord);
    auto o = options(Venue::Room);
    o.keys = LectureKeys{"nonsense", "Mod+Alt+KeyH"};
    {
        auto session = start(o);
        ASSERT_TRUE(session.has_value());
        EXPECT_TRUE((*session)->assist_registered);
        EXPECT_FALSE((*session)->tuck_registered);
    }
    EXPECT_EQ(only(doubles_.trace->lines(), {"unregister " + assist_id(), "unregister " + tuck_id()}),
              (std::vector<std::string>{"unregister " + assist_id()}));
}

TEST_F(StartRecorderTest, AFailedStartReleasesInOrder) {
    const std::vector<std::string> watched = {"helper stdin closed", "transport released",
                                              "keep-awake released"};
    const struct {
        const char* name;
        Venue venue;
        bool microphone;
        const char* refused_thread;
        const char* refused_transport;
        std::string error;
        std::vector<std::string> released;
        bool pipeline_stopped;
    } cases[] = {
        {"transport (video call)",
         Venue::VideoCall,
         true,
         nullptr,
         "tls: no trust anchors",
         "tls: no trust anchors",
         {"helper stdin closed", "keep-awake released"},
         false},
        {"pipeline thread",
         Venue::Room,
         true,
         "tv-pipeline",
         nullptr,
         "no threads left",
         {"transport released", "keep-awake released"},
         false},
        {"lecture microphone",
         Venue::Room,
         false,
         nullptr,
         nullptr,
         "no device: no default input",
         {"transport released", "keep-awake released"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderAppDouble doubles;
        if (c.microphone) {
            doubles.add_microphone();
        }
        if (c.refused_thread) {
            doubles.refuse_thread(c.refused_thread);
        }
        if (c.refused_transport) {
            doubles.refuse_transport(c.refused_transport);
        }
        std::thread helper;
        if (c.venue == Venue::VideoCall) {
            helper = std::thread([&] {
                while (doubles.processes->spawn_count() == 0) {
                    std::this_thread::sleep_for(1ms);
                }
                doubles.processes->child(0).sink(err(kReady));
            });
        }
        auto on_end_held = std::make_shared<int>(0);
        auto session = start_recorder(doubles.app(), options(c.venue), [on_end_held] { ++*on_end_held; });
        if (helper.joinable()) {
            helper.join();
        }
        ASSERT_FALSE(session.has_value());
        EXPECT_EQ(session.error(), c.error);
        EXPECT_EQ(only(doubles.trace->lines(), watched), c.released);
        EXPECT_EQ(doubles.keep_awake->holds_active(), 0);
        EXPECT_EQ(*on_end_held, 0);
        EXPECT_EQ(on_end_held.use_count(), 1);  // released without a call
        for (const auto& line : doubles.trace->lines()) {
            EXPECT_FALSE(line.starts_with("register")) << line;
        }
        if (c.pipeline_stopped) {
            // The pipeline flushed and told the transport to stop.
            EXPECT_TRUE(doubles.transport(0).log->wait_for("stop"));
        }
        if (doubles.transport_count() > 0) {
            EXPECT_TRUE(doubles.transport(0).log->wait_released());
        }
    }
}

}  // namespace
}  // namespace tarvik::recorder
