#include "desktop/recorder/recorder_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/recorder_app_double.hpp"
#include "desktop/recorder/start_recorder.hpp"

namespace tarvik::recorder {
namespace {

using namespace std::chrono_literals;

class RecorderSessionTest : public ::testing::Test {
  protected:
    RecorderSession start_video_call() {
        std::thread helper([this] {
            while (doubles_.processes->spawn_count() == 0) {
                std::this_thread::sleep_for(1ms);
            }
            const std::string ready = "{\"type\":\"ready\"}\n";
            doubles_.processes->child(0).sink(platform::StderrChunk{{ready.begin(), ready.end()}});
        });
        auto session = start_recorder(doubles_.app(), lecture_options(Venue::VideoCall), [] {});
        helper.join();
        EXPECT_TRUE(session.has_value());
        return std::move(*session);
    }

    RecorderSession start_room() {
        doubles_.add_microphone();
        auto session = start_recorder(doubles_.app(), lecture_options(Venue::Room), [] {});
        EXPECT_TRUE(session.has_value());
        return std::move(*session);
    }

    std::vector<std::string> teardown_lines() const {
        std::vector<std::string> kept;
        for (const auto& line : doubles_.trace->lines()) {
            // The transport's senders close when the pipeline thread ends, which runs on its own time.
            if (!line.starts_with("register") && line != "transport released" && line != "commands closed") {
                kept.push_back(line);
            }
        }
        return kept;
    }

    RecorderAppDouble doubles_;
};

TEST_F(RecorderSessionTest, StopOrder) {
    RecorderSession session = start_video_call();
    auto status = session->status.shared_status();
    auto log = doubles_.transport(0).log;
    stop_session(std::move(session));
    EXPECT_TRUE(status->lock()->stopped);
    // The pipeline flushed and stopped the transport; every command sender is gone.
    EXPECT_TRUE(log->wait_for("stop"));
    EXPECT_TRUE(log->wait_released());
    EXPECT_EQ(teardown_lines(),
              (std::vector<std::string>{"helper stdin closed", "keep-awake released",
                                        "unregister " + std::to_string(kDefaultAssistChord.id),
                                        "unregister " + std::to_string(kDefaultTuckChord.id)}));
}

TEST_F(RecorderSessionTest, ReleaseWithoutStopStillLetsEverythingGo) {
    RecorderSession session = start_room();
    auto log = doubles_.transport(0).log;
    drop_session(std::move(session));
    EXPECT_EQ(doubles_.audio->open_streams("builtin"), 0);
    EXPECT_EQ(doubles_.keep_awake->holds_active(), 0);
    EXPECT_FALSE(doubles_.shortcuts->is_registered(kDefaultAssistChord));
    EXPECT_FALSE(doubles_.shortcuts->is_registered(kDefaultTuckChord));
    // The pipeline ends with its last sender and still tells the transport to stop.
    EXPECT_TRUE(log->wait_for("stop"));
    EXPECT_TRUE(log->wait_released());
}

TEST_F(RecorderSessionTest, WithoutAStopThreadTheSessionIsReleasedHere) {
    RecorderSession session = start_room();
    doubles_.refuse_thread("tv-recorder-stop");
    spawn_recorder_stop(std::move(session));
    EXPECT_EQ(doubles_.keep_awake->holds_active(), 0);
    EXPECT_EQ(doubles_.audio->open_streams("builtin"), 0);
}

TEST_F(RecorderSessionTest, EndOfSessionByGeneration) {
    AppState& state = *doubles_.state;
    const std::uint64_t first = state.next_generation();
    const std::uint64_t second = state.next_generation();
    EXPECT_EQ(first, 1U);

    // The lecture ends while it is still starting: marked, nothing stopped.
    state.capture_state.lock()->slot = SlotStarting{first, std::nullopt, false};
    finish_if_current(doubles_.app(), first);
    EXPECT_TRUE(std::get<SlotStarting>(state.capture_state.lock()->slot).end_requested);

    // An older lecture's end leaves a newer one alone.
    {
        auto locked = state.capture_state.lock();
        locked->slot = SlotLive{start_room()};
        locked->live_generation = second;
    }
    finish_if_current(doubles_.app(), first);
    EXPECT_TRUE(std::holds_alternative<SlotLive>(state.capture_state.lock()->slot));
    EXPECT_EQ(doubles_.keep_awake->holds_active(), 1);

    // Its own end takes the live lecture out and stops it on its own thread.
    finish_if_current(doubles_.app(), second);
    EXPECT_TRUE(std::holds_alternative<SlotIdle>(state.capture_state.lock()->slot));
    EXPECT_TRUE(doubles_.trace->wait_for("keep-awake released"));
    EXPECT_TRUE(doubles_.transport(0).log->wait_for("stop"));
}

TEST_F(RecorderSessionTest, APoisonedStateIgnoresTheEnd) {
    AppState& state = *doubles_.state;
    state.capture_state.lock()->slot = SlotStarting{1, std::nullopt, false};
    try {
        auto locked = state.capture_state.lock();
        throw std::runtime_error("a command failed inside");
    } catch (const std::runtime_error&) {
    }
    finish_if_current(doubles_.app(), 1);
    EXPECT_FALSE(std::get<SlotStarting>(state.capture_state.lock()->slot).end_requested);
}

}  // namespace
}  // namespace tarvik::recorder
