#include "desktop/recorder/tap_helper.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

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
                    events.push_back("reopened");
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

}  // namespace
}  // namespace tarvik::recorder
