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
    if (pipe == nullptr)
        return output;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Writes a 48 kHz stereo s16 sine into the pipe source's FIFO at the pace of real time, reopening the FIFO
// when the source goes away and comes back.
class SineFeeder {
  public:
    explicit SineFeeder(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { feed(); }) {}
    ~SineFeeder() {
        stop_ = true;
        thread_.join();
    }

  private:
    void feed() {
        constexpr std::size_t kChunkFrames = 960;  // 20 ms
        std::vector<std::int16_t> chunk(2 * kChunkFrames);
        std::size_t phase = 0;
        int fd = -1;
        auto next = Clock::now();
        while (!stop_) {
            if (fd < 0)
                fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            for (std::size_t i = 0; i < kChunkFrames; ++i, ++phase) {
                auto v = static_cast<std::int16_t>(12000 *
                                                   std::sin(2 * std::numbers::pi * kSineHz * phase / 48000));
                chunk[2 * i] = chunk[2 * i + 1] = v;
            }
            if (fd >= 0 && write(fd, chunk.data(), chunk.size() * sizeof(std::int16_t)) < 0 &&
                errno != EAGAIN) {
                close(fd);
                fd = -1;
            }
            next += 20ms;
            std::this_thread::sleep_until(next);  // pacing the feed, not waiting for a result
        }
        if (fd >= 0)
            close(fd);
    }

    std::string fifo_;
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
        if (daemon_pid_ == 0)
            return;
        run(env_or_empty("TARVIK_SOURCE_DIR") + "/tests/lib/pulse-daemon --stop " +
            std::to_string(daemon_pid_) + " " + daemon_dir_);
    }

    void SetUp() override {
        ASSERT_NE(daemon_pid_, 0);
        load_microphone();
        run(std::string("pactl set-default-source ") + kMicSource);
        feeder_ = std::make_unique<SineFeeder>(fifo());
    }

    void TearDown() override {
        feeder_.reset();
        if (!module_.empty())
            run("pactl unload-module " + module_);
    }

    static std::string fifo() { return daemon_dir_ + "/mic.fifo"; }

    void load_microphone() {
        module_ = run(std::string("pactl load-module module-pipe-source source_name=") + kMicSource +
                      " file=" + fifo() +
                      " format=s16le rate=48000 channels=2 \"source_properties='device.description=\\\"" +
                      kMicDescription + "\\\"'\"");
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

    // Without the microphone nothing is an input, and a monitor that became the default is no default input.
    run("pactl unload-module " + module_);
    module_.clear();
    auto none = choose_input_device(*devices, DevicePreference::built_in());
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().display(), "no device: no default input");
}

TEST_F(PulseCaptureTest, CaptureDelivers16kHzMonoAtTheSineFrequency) {
    auto handle = start_capture(devices, DevicePreference::built_in(), sink);
    ASSERT_TRUE(handle.has_value()) << handle.error().display();
    EXPECT_EQ(sink->wait_events(1), std::vector<std::string>{std::string("Opened:") + kMicDescription});

    // One second of audio after the first half second, which may hold the start of the feed.
    auto samples = sink->wait_samples(24000);
    ASSERT_GE(samples.size(), 24000u);
    std::vector<std::int16_t> second(samples.begin() + 8000, samples.begin() + 24000);
    int rising = 0;
    double energy = 0;
    for (std::size_t i = 1; i < second.size(); ++i) {
        if (second[i - 1] < 0 && second[i] >= 0)
            ++rising;
        energy += static_cast<double>(second[i]) * second[i];
    }
    EXPECT_NEAR(rising, 1000, 20);  // rising zero crossings in one second of 16 kHz audio = frequency in Hz
    EXPECT_GT(std::sqrt(energy / static_cast<double>(second.size())), 3000.0);
    handle->stop();
    EXPECT_EQ(sink->wait_events(2).back(), "Stopped");
}

TEST_F(PulseCaptureTest, UnloadingTheSourceRunsTheReopenSequence) {
    ReopenSchedule quick{{10ms, 20ms, 30ms, 40ms, 50ms}, 100ms, 200ms};
    auto handle = start_capture(devices, DevicePreference::built_in(), sink, quick);
    ASSERT_TRUE(handle.has_value()) << handle.error().display();
    sink->wait_samples(1);

    run("pactl unload-module " + module_);
    module_.clear();
    auto events = sink->wait_events(3);
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  std::string("Opened:") + kMicDescription,
                  "Failed:capture stopped, could not reopen: no device: no default input", "Stopped"}));

    // Back again: a slow retry finds it.
    load_microphone();
    events = sink->wait_events(4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3], std::string("Reopened:") + kMicDescription);
    handle->stop();
    EXPECT_EQ(sink->wait_events(5).back(), "Stopped");
}

}  // namespace
}  // namespace tarvik::capture
