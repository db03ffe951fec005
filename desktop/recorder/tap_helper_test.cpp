#include "desktop/recorder/tap_helper.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "desktop/recorder/lecture_tap.hpp"
#include "desktop/recorder/recorder_app_double.hpp"
#include "platform/process/process_spawner_double.hpp"

namespace tarvik::recorder {
namespace {

using namespace std::chrono_literals;
using capture::CaptureSource;

class RecordingSink final : public capture::CaptureEventSink {
  public:
    void on_event(capture::CaptureEvent event) override {
        std::lock_guard lock(mutex_);
        std::visit(
            [this](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, capture::Samples>) {
                    for (auto sample : e.samples) {
                        samples.push_back(sample);
                    }
                    events.push_back("samples");
                } else if constexpr (std::is_same_v<E, capture::Opened>) {
                    events.push_back("opened " + e.device_name);
                } else if constexpr (std::is_same_v<E, capture::Failed>) {
                    events.push_back("failed " + e.text);
                } else if constexpr (std::is_same_v<E, capture::Stopped>) {
                    events.push_back("stopped");
                } else {
                    events.push_back("reopened " + e.device_name);
                }
            },
            event);
    }
    std::vector<std::string> events;
    std::vector<std::int16_t> samples;

  private:
    std::mutex mutex_;
};

platform::ProcessEvent out(std::vector<std::uint8_t> bytes) {
    return platform::StdoutChunk{std::move(bytes)};
}
platform::ProcessEvent err(const std::string& text) {
    return platform::StderrChunk{std::vector<std::uint8_t>(text.begin(), text.end())};
}
platform::ProcessEvent exited(std::optional<std::int32_t> code) {
    return platform::Terminated{code};
}

std::string slot_text(const HelperStartSlot::Report& report) {
    if (std::holds_alternative<HelperStartSlot::Ready>(report)) {
        return "ready";
    }
    if (const auto* failed = std::get_if<HelperStartSlot::Failed>(&report)) {
        return "failed: " + failed->text;
    }
    return "waiting";
}

constexpr const char* kReady =
    R"({"type":"ready","tapFormat":{"sampleRate":48000,"channels":2},"outputDeviceUID":"speakers.monitor"})"
    "\n";

TEST(SystemAudioReader, SamplesAcrossOddChunks) {
    auto sink = std::make_shared<RecordingSink>();
    SystemAudioReader reader(sink, std::make_shared<HelperStartSlot>());
    reader.on_event(out({0x01}));
    EXPECT_TRUE(sink->samples.empty());
    reader.on_event(out({0x02, 0x03, 0x04}));
    EXPECT_EQ(sink->samples, (std::vector<std::int16_t>{0x0201, 0x0403}));
    reader.on_event(out({}));
    reader.on_event(out({0x05, 0x06}));
    EXPECT_EQ(sink->samples, (std::vector<std::int16_t>{0x0201, 0x0403, 0x0605}));
}

TEST(SystemAudioReader, FirstReports) {
    const struct {
        const char* name;
        std::vector<platform::ProcessEvent> events;
        std::string slot;
        std::vector<std::string> sink;
    } cases[] = {
        {"ready while the start waits", {err(kReady)}, "ready", {"opened speakers.monitor"}},
        {"ready without a device", {err("{\"type\":\"ready\"}\n")}, "ready", {"opened system output"}},
        {"an error at start ends the reader",
         {err("{\"type\":\"error\",\"message\":\"tap refused\"}\n" + std::string(kReady)), exited(1)},
         "failed: tap refused",
         {}},
        {"exit before any report", {exited(1)}, "failed: the system-audio tap exited (Some(1))", {}},
        {"killed before any report",
         {exited(std::nullopt)},
         "failed: the system-audio tap exited (None)",
         {}},
        {"errors and exit after the start",
         {err(std::string(kReady) + "{\"type\":\"level\",\"peak\":0.5,\"frames\":1}\nnot json\n"
                                    "{\"type\":\"error\",\"message\":\"conversion failed\"}\n"),
          exited(std::nullopt)},
         "ready",
         {"opened speakers.monitor", "failed conversion failed", "stopped"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<RecordingSink>();
        auto slot = std::make_shared<HelperStartSlot>();
        SystemAudioReader reader(sink, slot);
        for (const auto& event : c.events) {
            reader.on_event(event);
        }
        EXPECT_EQ(slot_text(slot->take_after(0ms)), c.slot);
        EXPECT_EQ(sink->events, c.sink);
    }
}

TEST(HelperStartSlot, ALateReportIsNotStored) {
    HelperStartSlot slot;
    EXPECT_EQ(slot_text(slot.take_after(20ms)), "waiting");
    EXPECT_FALSE(slot.keep_first_report(HelperStartSlot::Failed{"late"}));
    EXPECT_EQ(slot_text(slot.take_after(0ms)), "ready");
}

TEST(HelperStartSlot, TheWaitEndsAtTheReport) {
    HelperStartSlot slot;
    std::thread helper([&] { slot.keep_first_report(HelperStartSlot::Failed{"no tap"}); });
    EXPECT_EQ(slot_text(slot.take_after(10s)), "failed: no tap");
    helper.join();
}

TEST(SystemAudioProbe, Answers) {
    const struct {
        const char* name;
        std::vector<platform::ProcessEvent> events;  // none: the helper hangs
        bool release_without_exit;
        std::string answer;
    } cases[] = {
        {"ready, stopped, exit 0",
         {err(kReady), out({1, 2}), err("{\"type\":\"stopped\",\"frames\":16000}\n"), exited(0)},
         false,
         "granted"},
        {"ready, an error, exit 0",
         {err(kReady), err("{\"type\":\"error\",\"message\":\"x\"}\n"), exited(0)},
         false,
         "denied"},
        {"exit 0 without ready", {exited(0)}, false, "denied"},
        {"ready, exit 1", {err(kReady), exited(1)}, false, "denied"},
        {"events end without an exit", {err(kReady)}, true, "denied"},
        {"a helper that hangs", {}, false, "denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ProcessSpawnerDouble spawner;
        std::thread helper([&] {
            while (spawner.spawn_count() == 0) {
                std::this_thread::sleep_for(1ms);
            }
            auto& child = spawner.child(0);
            for (const auto& event : c.events) {
                child.sink(event);
            }
            if (c.release_without_exit) {
                child.sink = nullptr;
            }
        });
        EXPECT_EQ(probe_system_audio(spawner, platform::ProcessCommand{"TarvikAudioTap", {}}, 300ms),
                  c.answer);
        helper.join();
        EXPECT_EQ(spawner.child(0).command.args,
                  (std::vector<std::string>{"--seconds", "1", "--rate", "16000"}));
        EXPECT_TRUE(*spawner.child(0).stdin_closed);
    }
}

TEST(SystemAudioProbe, UnsupportedWithoutAHelper) {
    platform::ProcessSpawnerDouble spawner;
    EXPECT_EQ(probe_system_audio(spawner, fail("no executable directory")), "unsupported");
    spawner.refuse_next_spawn("No such file or directory");
    EXPECT_EQ(probe_system_audio(spawner, platform::ProcessCommand{"TarvikAudioTap", {}}), "unsupported");
}

// A lecture's helper kept running, against the spawner double: each test plays the helpers' ends and reports.
class LectureTapTest : public ::testing::Test {
  protected:
    // Waits in milliseconds; the restarts' own clock is the steady clock.
    std::shared_ptr<LectureTap> keep_first(std::vector<std::chrono::milliseconds> fast_waits) {
        capture::ReopenSchedule waits;
        waits.fast_waits = std::move(fast_waits);
        waits.slow_first = 1ms;
        waits.slow_cap = 1ms;
        auto tap = LectureTap::create(doubles_.app(), sink_,
                                      platform::ProcessCommand{"TarvikAudioTap", {"--rate", "16000"}},
                                      std::move(waits));
        auto slot = std::make_shared<HelperStartSlot>();
        EXPECT_TRUE(tap->spawn_first(slot).has_value());
        helper(0).sink(err(kReady));
        EXPECT_EQ(slot_text(slot->take_after(0ms)), "ready");
        EXPECT_TRUE(tap->keep());
        return tap;
    }

    platform::ProcessSpawnerDouble::Child& helper(std::size_t index) {
        return doubles_.processes->child(index);
    }

    bool wait_for_spawns(std::size_t count) {
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < deadline;) {
            if (doubles_.processes->spawn_count() >= count) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    std::vector<std::string> gap_notices() const {
        std::vector<std::string> found;
        for (const auto& notice : doubles_.payloads("capture://notice")) {
            if (notice == "\"the computer's sound is back\"") {
                found.push_back(notice);
            }
        }
        return found;
    }

    RecorderAppDouble doubles_;
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
};

TEST_F(LectureTapTest, AHelperThatEndsIsStartedAgainAtOnceAndTheGapIsReported) {
    auto tap = keep_first({1h});
    helper(0).sink(out({1, 0}));
    helper(0).sink(exited(std::nullopt));  // killed
    ASSERT_TRUE(wait_for_spawns(2));
    EXPECT_EQ(helper(1).command.args, (std::vector<std::string>{"--rate", "16000"}));
    helper(1).sink(err(kReady));
    helper(1).sink(out({2, 0}));
    EXPECT_EQ(sink_->events, (std::vector<std::string>{"opened speakers.monitor", "samples", "stopped",
                                                       "reopened speakers.monitor", "samples"}));
    EXPECT_EQ(gap_notices().size(), 1u);

    tap->stop();
    EXPECT_TRUE(*helper(1).stdin_closed);
    helper(1).sink(exited(0));  // the stop's own end is no loss
    EXPECT_EQ(doubles_.processes->spawn_count(), 2u);
    EXPECT_EQ(gap_notices().size(), 1u);
}

TEST_F(LectureTapTest, FailedRestartsAreTriedAgainUntilOneDeliversSound) {
    auto tap = keep_first({1ms, 1ms});
    helper(0).sink(exited(1));
    ASSERT_TRUE(wait_for_spawns(2));
    doubles_.processes->refuse_next_spawn("No such file or directory");
    helper(1).sink(err("{\"type\":\"error\",\"message\":\"no output device\"}\n"));
    helper(1).sink(exited(1));
    ASSERT_TRUE(wait_for_spawns(3));  // after the refused one
    EXPECT_TRUE(gap_notices().empty());
    helper(2).sink(err(kReady));
    EXPECT_TRUE(gap_notices().empty());  // the gap lasts until the first sound
    helper(2).sink(out({3, 0}));
    EXPECT_EQ(sink_->events,
              (std::vector<std::string>{"opened speakers.monitor", "stopped", "failed no output device",
                                        "stopped", "reopened speakers.monitor", "samples"}));
    EXPECT_EQ(gap_notices().size(), 1u);
}

TEST_F(LectureTapTest, AStopDuringAWaitEndsItAndStartsNothing) {
    auto tap = keep_first({1h});
    helper(0).sink(exited(1));
    ASSERT_TRUE(wait_for_spawns(2));
    helper(1).sink(exited(1));  // the next try waits an hour
    tap->stop();
    EXPECT_EQ(doubles_.processes->spawn_count(), 2u);
    EXPECT_TRUE(gap_notices().empty());
}

}  // namespace
}  // namespace tarvik::recorder
