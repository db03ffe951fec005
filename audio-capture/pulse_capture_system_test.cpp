// Capture against a real, private PulseAudio daemon: a null sink (whose monitor must never count as a
// microphone) and a pipe source named like a built-in microphone, fed a 48 kHz stereo sine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio-capture/capture_thread.hpp"
#include "audio-capture/device_choice.hpp"
#include "platform/audio/audio_devices.hpp"
#include "platform/audio/audio_devices_pulse.hpp"
#include "platform/log/log_double.hpp"

namespace tarvik::capture {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kSineHz = 1000.0;
constexpr const char* kMicSource = "internal_mic";
constexpr const char* kMicDescription = "Built-in Microphone";

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        output += buffer;
    }
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
        output.pop_back();
    }
    return output;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// How the pipe source reads its FIFO, in module-pipe-source's words.
struct FeedFormat {
    const char* sample_format;  // "s16le", "s24-32le", "float32le"
    std::uint32_t rate_hz;
    int channels;
};

constexpr FeedFormat kUsualMicrophone{"s16le", 48000, 2};
constexpr auto kLead = 100ms;

// Writes a sine into the pipe source's FIFO at the pace of real time, kLead ahead of it, reopening the FIFO
// when the source goes away and comes back. Each write stays below the pipe's atomic size, so frames are
// never split.
class SineFeeder {
  public:
    SineFeeder(std::string fifo, FeedFormat format)
        : fifo_(std::move(fifo)), format_(format), thread_([this] { feed(); }) {}
    ~SineFeeder() {
        stop_ = true;
        thread_.join();
    }

  private:
    void append_sample(std::vector<std::uint8_t>& out, double x) const {
        std::string_view name = format_.sample_format;
        if (name == "float32le") {
            auto v = static_cast<float>(x);
            auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
            out.insert(out.end(), bytes, bytes + 4);
            return;
        }
        // s16le, or s24-32le: a 24-bit value in the low bytes of a 32-bit word.
        const bool wide = name == "s24-32le";
        auto v = static_cast<std::int32_t>(std::lround(x * ((wide ? 1 << 23 : 1 << 15) - 1)));
        for (int b = 0; b < (wide ? 4 : 2); ++b) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
        }
    }

    void feed() {
        const std::size_t chunk_frames = format_.rate_hz / 50;  // 20 ms
        std::vector<std::uint8_t> chunk;
        std::size_t phase = 0;
        int fd = -1;
        auto next = Clock::now();
        while (!stop_) {
            if (fd < 0) {
                fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    // PipeWire's pipe source reads on its graph's clock, not as data comes: a lead of a few
                    // chunks in the FIFO keeps its reads from finding it empty.
                    next = Clock::now() - kLead;
                }
            }
            chunk.clear();
            for (std::size_t i = 0; i < chunk_frames; ++i, ++phase) {
                double x = 0.37 * std::sin(2 * std::numbers::pi * kSineHz * static_cast<double>(phase) /
                                           format_.rate_hz);
                for (int c = 0; c < format_.channels; ++c) {
                    append_sample(chunk, x);
                }
            }
            if (fd >= 0 && write(fd, chunk.data(), chunk.size()) < 0 && errno != EAGAIN) {
                close(fd);
                fd = -1;
            }
            next += 20ms;
            std::this_thread::sleep_until(next);  // pacing the feed, not waiting for a result
        }
        if (fd >= 0) {
            close(fd);
        }
    }

    std::string fifo_;
    FeedFormat format_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class CollectingSink final : public CaptureEventSink {
  public:
    void on_event(CaptureEvent event) override {
        std::lock_guard lock(mutex_);
        if (auto* samples = std::get_if<Samples>(&event)) {
            samples_.insert(samples_.end(), samples->samples.begin(), samples->samples.end());
        } else if (auto* opened = std::get_if<Opened>(&event)) {
            events_.push_back("Opened:" + opened->device_name);
        } else if (auto* reopened = std::get_if<Reopened>(&event)) {
            events_.push_back("Reopened:" + reopened->device_name);
        } else if (auto* failed = std::get_if<Failed>(&event)) {
            events_.push_back("Failed:" + failed->text);
        } else {
            events_.push_back("Stopped");
        }
        changed_.notify_all();
    }
    std::vector<std::string> wait_events(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [&] { return events_.size() >= count; });
        return events_;
    }
    std::vector<std::int16_t> wait_samples(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 30s, [&] { return samples_.size() >= count; });
        return samples_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<std::int16_t> samples_;
};

class PulseCaptureTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::signal(SIGPIPE, SIG_IGN);
        std::string script = env_or_empty("TARVIK_SOURCE_DIR") + "/tests/lib/pulse-daemon";
        std::string line =
            run(script + " 'load-module module-null-sink sink_name=speakers' 'set-default-sink speakers'");
        // PULSE_SERVER=unix:DIR/native PULSE_DAEMON_PID=N PULSE_DIR=DIR
        char server[512] = {}, dir[512] = {};
        int pid = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "PULSE_SERVER=%511s PULSE_DAEMON_PID=%d PULSE_DIR=%511s", server,
                              &pid, dir),
                  3)
            << line;
        server_ = server;
        daemon_pid_ = pid;
        daemon_dir_ = dir;
        setenv("PULSE_SERVER", server, 1);
    }

    static void TearDownTestSuite() {
        if (daemon_pid_ == 0) {
            return;
        }
        run(env_or_empty("TARVIK_SOURCE_DIR") + "/tests/lib/pulse-daemon --stop " +
            std::to_string(daemon_pid_) + " " + daemon_dir_);
    }

    void SetUp() override {
        ASSERT_NE(daemon_pid_, 0);
        load_microphone(kUsualMicrophone);
    }

    void TearDown() override {
        feeder_.reset();
        if (!module_.empty()) {
            run("pactl unload-module " + module_);
        }
    }

    static std::string fifo() { return daemon_dir_ + "/mic.fifo"; }

    // Loads the pipe source in `format`, makes it the default source and feeds it.
    void load_microphone(FeedFormat format) {
        feeder_.reset();
        if (!module_.empty()) {
            run("pactl unload-module " + module_);
        }
        module_ = run(std::string("pactl load-module module-pipe-source source_name=") + kMicSource +
                      " file=" + fifo() + " format=" + format.sample_format + " rate=" +
                      std::to_string(format.rate_hz) + " channels=" + std::to_string(format.channels) +
                      " \"source_properties='device.description=\\\"" + kMicDescription + "\\\"'\"");
        run(std::string("pactl set-default-source ") + kMicSource);
        feeder_ = std::make_unique<SineFeeder>(fifo(), format);
    }

    std::shared_ptr<platform::AudioDevices> devices =
        platform::make_pulse_audio_devices(platform::PulseOptions{.server = server_});
    std::shared_ptr<CollectingSink> sink = std::make_shared<CollectingSink>();
    std::string module_;
    std::unique_ptr<SineFeeder> feeder_;

    static inline std::string server_;
    static inline int daemon_pid_ = 0;
    static inline std::string daemon_dir_;
};

TEST_F(PulseCaptureTest, MonitorSourcesAreNeverInputs) {
    auto listed = devices->devices();
    ASSERT_TRUE(listed.has_value()) << listed.error().text();
    EXPECT_NE(std::ranges::find(*listed, "speakers.monitor"), listed->end());
    EXPECT_FALSE(devices->offers_input("speakers.monitor"));
    EXPECT_TRUE(devices->offers_input(kMicSource));
    EXPECT_EQ(devices->device_uid(kMicSource), kMicSource);
    EXPECT_EQ(devices->input_format(kMicSource),
              (platform::InputFormat{48000, 2, platform::SampleFormat::I16}));

    std::string monitor_name = device_display_name(*devices, "speakers.monitor");
    ASSERT_FALSE(monitor_name.empty());
    auto chosen =
        choose_input_device(*devices, DevicePreference::named(monitor_name, DevicePreference::built_in()));
    EXPECT_EQ(chosen, kMicSource);

    // Without the microphone nothing is an input, and a monitor made the default is no default input.
    // PipeWire may name the unloaded source as the default for a moment, so the monitor is made the default
    // here.
    run("pactl unload-module " + module_);
    module_.clear();
    run("pactl set-default-source speakers.monitor");
    const std::string monitor_refusal =
        "no device: no default input: the system's default input is the monitor of an output, not a "
        "microphone";
    std::string said;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         said != monitor_refusal && std::chrono::steady_clock::now() < deadline;) {
        auto none = choose_input_device(*devices, DevicePreference::built_in());
        ASSERT_FALSE(none.has_value());
        said = none.error().display();
    }
    EXPECT_EQ(said, monitor_refusal);
}

TEST_F(PulseCaptureTest, CaptureDelivers16kHzMonoAtTheSineFrequency) {
    struct Case {
        FeedFormat feed;
        platform::InputFormat reported;
    };
    const Case cases[] = {
        {kUsualMicrophone, {48000, 2, platform::SampleFormat::I16}},
        {{"float32le", 44100, 1}, {44100, 1, platform::SampleFormat::F32}},
        {{"s24-32le", 32000, 2}, {32000, 2, platform::SampleFormat::I24In32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feed.sample_format) + " " + std::to_string(c.feed.rate_hz));
        load_microphone(c.feed);
        EXPECT_EQ(devices->input_format(kMicSource), c.reported);
        auto collecting = std::make_shared<CollectingSink>();
        auto handle = start_capture(devices, DevicePreference::built_in(), collecting);
        ASSERT_TRUE(handle.has_value()) << handle.error().display();
        EXPECT_EQ(collecting->wait_events(1),
                  std::vector<std::string>{std::string("Opened:") + kMicDescription});

        // One second of audio after the first half second, which may hold the start of the feed.
        auto samples = collecting->wait_samples(24000);
        ASSERT_GE(samples.size(), 24000u);
        std::vector<std::int16_t> second(samples.begin() + 8000, samples.begin() + 24000);
        int rising = 0;
        double energy = 0;
        for (std::size_t i = 1; i < second.size(); ++i) {
            if (second[i - 1] < 0 && second[i] >= 0) {
                ++rising;
            }
            energy += static_cast<double>(second[i]) * second[i];
        }
        EXPECT_NEAR(rising, 1000, 20);  // rising zero crossings in one second of audio = frequency in Hz
        EXPECT_NEAR(std::sqrt(energy / static_cast<double>(second.size())), 0.37 * 32767 / std::sqrt(2.0),
                    1500);
        handle->stop();
        EXPECT_EQ(collecting->wait_events(2).back(), "Stopped");
    }
}

TEST_F(PulseCaptureTest, UnloadingTheSourceRunsTheReopenSequence) {
    ReopenSchedule quick{{10ms, 20ms, 30ms, 40ms, 50ms}, 100ms, 200ms, nullptr};
    auto handle = start_capture(devices, DevicePreference::built_in(), sink, quick);
    ASSERT_TRUE(handle.has_value()) << handle.error().display();
    sink->wait_samples(1);

    run("pactl unload-module " + module_);
    module_.clear();
    auto events = sink->wait_events(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], std::string("Opened:") + kMicDescription);
    // Why there is no default input then (a monitor, or a default that names the gone source) is the
    // server's.
    EXPECT_TRUE(
        events[1].starts_with("Failed:capture stopped, could not reopen: no device: no default input"))
        << events[1];
    EXPECT_EQ(events[2], "Stopped");

    // Back again: a slow retry finds it.
    load_microphone(kUsualMicrophone);
    events = sink->wait_events(4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3], std::string("Reopened:") + kMicDescription);
    handle->stop();
    EXPECT_EQ(sink->wait_events(5).back(), "Stopped");
}

// A source suspended mid-capture delivers nothing until it resumes: one warning says how long that was.
// PipeWire keeps a source that is recorded from running through a suspend: nothing is lost, nothing logged.
TEST_F(PulseCaptureTest, ASuspendedSourceLeavesOneLineWithTheLengthLost) {
    const platform::ScopedLogDouble log(platform::LogLevel::warning);
    auto handle = start_capture(devices, DevicePreference::built_in(), sink);
    ASSERT_TRUE(handle.has_value()) << handle.error().display();
    sink->wait_samples(1600);

    run(std::string("pactl suspend-source ") + kMicSource + " 1");
    const auto suspended_at = Clock::now();
    const std::size_t before = sink->wait_samples(0).size();
    std::this_thread::sleep_for(400ms);  // the length of the hole, not a wait for a result
    const std::size_t during = sink->wait_samples(0).size() - before;
    run(std::string("pactl suspend-source ") + kMicSource + " 0");
    const auto resumed_at = Clock::now();
    sink->wait_samples(before + during + 3200);
    handle->stop();  // the stream is gone once the capture has stopped: its lines are all written
    sink->wait_events(2);

    const auto lines = log.lines();
    if (during > 16000 * 400 / 1000 / 2) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
    unsigned lost_ms = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "warning audio: microphone audio lost: %u ms", &lost_ms), 1)
        << lines[0];
    EXPECT_GE(lost_ms, 350u);
    // The server may tell of the suspend before pactl returns, so a little more than measured here is right.
    EXPECT_LE(lost_ms,
              std::chrono::duration_cast<std::chrono::milliseconds>(resumed_at - suspended_at).count() + 100);
}

}  // namespace
}  // namespace tarvik::capture
