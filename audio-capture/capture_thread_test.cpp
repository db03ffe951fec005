#include "audio-capture/capture_thread.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_devices_double.hpp"
#include "platform/base/thread/named_thread.hpp"

namespace tarvik::capture {
namespace {

using namespace std::chrono_literals;
using platform::AudioDevicesDouble;
using platform::AudioError;
using platform::AudioErrorKind;
using platform::InputFormat;
using platform::SampleFormat;
using Op = AudioDevicesDouble::Operation;
using Clock = std::chrono::steady_clock;

// Records events as short texts ("Opened:Mic", "Stopped"; Samples only as a count) and can hold the capture
// thread inside its Opened event until the test opens the gate.
class RecordingSink final : public CaptureEventSink {
  public:
    void on_event(CaptureEvent event) override {
        std::unique_lock lock(mutex_);
        if (auto* samples = std::get_if<Samples>(&event)) {
            sample_counts_.push_back(samples->samples.size());
        } else {
            events_.push_back(describe(event));
            if (std::holds_alternative<Opened>(event)) {
                opened_on_thread_ = platform::current_thread_name();
                changed_.wait(lock, [&] { return gate_open_; });
            }
        }
        changed_.notify_all();
    }

    void close_gate() {
        std::lock_guard lock(mutex_);
        gate_open_ = false;
    }
    void open_gate() {
        std::lock_guard lock(mutex_);
        gate_open_ = true;
        changed_.notify_all();
    }

    // Waits (bounded generously) until `count` non-sample events have arrived.
    std::vector<std::string> wait_events(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return events_.size() >= count; });
        return events_;
    }
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::size_t> sample_counts() {
        std::lock_guard lock(mutex_);
        return sample_counts_;
    }
    std::string opened_on_thread() {
        std::lock_guard lock(mutex_);
        return opened_on_thread_;
    }

  private:
    static std::string describe(const CaptureEvent& event) {
        if (auto* e = std::get_if<Opened>(&event)) {
            return "Opened:" + e->device_name;
        }
        if (auto* e = std::get_if<Reopened>(&event)) {
            return "Reopened:" + e->device_name;
        }
        if (auto* e = std::get_if<Failed>(&event)) {
            return "Failed:" + e->text;
        }
        return "Stopped";
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<std::size_t> sample_counts_;
    std::string opened_on_thread_;
    bool gate_open_ = true;
};

// A reopen clock that lets a wait pass only when the test releases it, and keeps every wait asked for.
// Time moves only by the waits that passed, so a Restart in the middle of one leaves all of it to wait.
class ManualReopenClock final : public ReopenClock {
  public:
    Clock::time_point now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    std::expected<CaptureCommand, platform::ReceiveError> receive_for(
        platform::Receiver<CaptureCommand>& commands, Clock::duration timeout) override {
        {
            std::lock_guard lock(mutex_);
            waits_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
        }
        for (;;) {
            // Polls the commands in short turns so that a release is noticed too; no outcome depends on the
            // turn.
            auto command = commands.receive_for(1ms);
            if (command || command.error() == platform::ReceiveError::closed) {
                return command;
            }
            std::lock_guard lock(mutex_);
            if (released_ > 0) {
                --released_;
                now_ += timeout;
                return std::unexpected(platform::ReceiveError::empty);
            }
        }
    }

    void release(int waits) {
        std::lock_guard lock(mutex_);
        released_ += waits;
    }
    std::vector<std::chrono::milliseconds> waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    // Whether `n` waits were asked for, bounded generously.
    bool wait_waits(std::size_t n) {
        auto deadline = Clock::now() + 20s;
        while (waits().size() < n && Clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return waits().size() >= n;
    }

  private:
    std::mutex mutex_;
    Clock::time_point now_{};
    int released_ = 0;
    std::vector<std::chrono::milliseconds> waits_;
};

class CaptureThreadTest : public ::testing::Test {
  protected:
    CaptureThreadTest() {
        layer->add_device({"builtin", "Built-in Mic", "", true, InputFormat{48000, 2, SampleFormat::F32}});
        layer->add_device({"usb", "USB Mic", "", true, InputFormat{16000, 1, SampleFormat::I16}});
        layer->set_default_input("usb");
    }

    std::expected<CaptureHandle, CaptureError> start(DevicePreference preference,
                                                     ReopenSchedule schedule = {}) {
        return start_capture(layer, std::move(preference), sink, std::move(schedule));
    }

    // Open attempts are visible as device resolutions; with a Default preference each attempt reads the
    // default.
    std::vector<Clock::time_point> attempts_after(std::size_t skip) {
        std::vector<Clock::time_point> times;
        for (const auto& call : layer->calls()) {
            if (call.operation == Op::DefaultInput) {
                times.push_back(call.at);
            }
        }
        times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(std::min(skip, times.size())));
        return times;
    }
    std::size_t count(Op operation) {
        auto calls = layer->calls();
        return static_cast<std::size_t>(
            std::ranges::count(calls, operation, &AudioDevicesDouble::Call::operation));
    }
    // Waits until `n` resolutions of the default happened, bounded generously.
    void wait_attempts(std::size_t n) {
        auto deadline = Clock::now() + 20s;
        while (attempts_after(0).size() < n && Clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_GE(attempts_after(0).size(), n);
    }

    std::shared_ptr<AudioDevicesDouble> layer = std::make_shared<AudioDevicesDouble>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST_F(CaptureThreadTest, AFailedFirstOpenReturnsTheErrorAndSendsNoEvent) {
    struct Case {
        const char* what;
        std::function<void(AudioDevicesDouble&)> arrange;
        std::string display;
    };
    const Case cases[] = {
        {"no default input", [](auto& l) { l.fail(Op::DefaultInput, AudioError{}); },
         "no device: no default input"},
        {"format unreadable",
         [](auto& l) {
             l.fail(Op::InputFormat, AudioError{AudioErrorKind::DeviceNotAvailable, {}});
         },
         "audio backend: The requested audio device is not available. It may have been disconnected."},
        {"no channels",
         [](auto& l) {
             l.set_format("usb", InputFormat{48000, 0, SampleFormat::F32});
         },
         "format: 48000 Hz, 0 channels"},
        {"no rate",
         [](auto& l) {
             l.set_format("usb", InputFormat{0, 2, SampleFormat::F32});
         },
         "format: 0 Hz, 2 channels"},
        {"build refused",
         [](auto& l) {
             l.fail(Op::BuildStream, AudioError{AudioErrorKind::DeviceBusy, "busy now"});
         },
         "audio backend: busy now"},
        {"start refused",
         [](auto& l) {
             l.fail(Op::StartStream, AudioError{AudioErrorKind::Other, "no start"});
         },
         "audio backend: no start"},
    };
    for (const auto& c : cases) {
        layer->clear_failures();
        layer->set_format("usb", InputFormat{16000, 1, SampleFormat::I16});
        c.arrange(*layer);
        auto handle = start(DevicePreference::system_default());
        ASSERT_FALSE(handle.has_value()) << c.what;
        EXPECT_EQ(handle.error().display(), c.display) << c.what;
        EXPECT_EQ(layer->open_streams("usb"), 0) << c.what;
    }
    EXPECT_TRUE(sink->events().empty());
}

// A device layer that breaks its contract by throwing: the capture thread dies before it can report.
class ThrowingDevices final : public platform::AudioDevices {
  public:
    std::expected<std::vector<platform::AudioDeviceId>, AudioError> devices() override {
        throw std::bad_alloc();
    }
    std::expected<platform::AudioDeviceId, AudioError> default_input() override { throw std::bad_alloc(); }
    std::expected<std::string, AudioError> device_name(const platform::AudioDeviceId&) override { return ""; }
    std::expected<std::string, AudioError> device_uid(const platform::AudioDeviceId&) override { return ""; }
    bool offers_input(const platform::AudioDeviceId&) override { return false; }
    std::expected<InputFormat, AudioError> input_format(const platform::AudioDeviceId&) override {
        return {};
    }
    std::expected<std::unique_ptr<platform::InputStream>, AudioError> build_input_stream(
        const platform::AudioDeviceId&, const InputFormat&, platform::InputDataCallback,
        platform::StreamErrorCallback) override {
        return std::unexpected(AudioError{});
    }
};

TEST_F(CaptureThreadTest, AThreadThatDiesBeforeReportingIsCaptureThreadEnded) {
    auto handle =
        start_capture(std::make_shared<ThrowingDevices>(), DevicePreference::system_default(), sink);
    ASSERT_FALSE(handle.has_value());
    EXPECT_EQ(handle.error().display(), "audio backend: capture thread ended");
    EXPECT_TRUE(sink->events().empty());
}

TEST_F(CaptureThreadTest, OpensDeliversSamplesAndEndsWithStopped) {
    auto handle = start(DevicePreference::built_in());
    ASSERT_TRUE(handle.has_value()) << handle.error().display();
    EXPECT_EQ(sink->wait_events(1), std::vector<std::string>{"Opened:Built-in Mic"});
    EXPECT_EQ(sink->opened_on_thread(), "tv-capture-Mic");

    // 48 kHz stereo: nothing until a whole step of 1024 frames, then 215 samples once the delay is dropped.
    std::vector<float> frames(2 * 1000, 0.25f);
    auto block = [&](std::size_t n) {
        return platform::InputBlock{SampleFormat::F32, std::as_bytes(std::span(frames).first(2 * n))};
    };
    EXPECT_EQ(layer->push("builtin", block(1000)), 1);
    EXPECT_EQ(layer->push("builtin", block(24)), 1);
    EXPECT_EQ(sink->sample_counts(), std::vector<std::size_t>{215});

    handle->stop();
    EXPECT_EQ(sink->events(), (std::vector<std::string>{"Opened:Built-in Mic", "Stopped"}));
    EXPECT_EQ(layer->open_streams("builtin"), 0);
    handle->stop();  // a second stop does nothing
}

TEST_F(CaptureThreadTest, StreamErrorsRestartFailOrAreIgnored) {
    auto handle = start(DevicePreference::named("Built-in Mic", DevicePreference::system_default()));
    ASSERT_TRUE(handle.has_value());
    sink->wait_events(1);

    layer->fire_error("builtin", AudioError{AudioErrorKind::BufferXrun, {}});
    layer->fire_error("builtin", AudioError{AudioErrorKind::DeviceBusy, {}});
    layer->fire_error("builtin", AudioError{AudioErrorKind::Other, "said the server"});
    // The named device is unplugged: the reopen falls to the next entry of the chain.
    layer->remove_device("builtin");
    layer->fire_error("builtin", AudioError{AudioErrorKind::DeviceNotAvailable, "Device disconnected"});
    sink->wait_events(4);
    // Plugged in again: the next route change brings the capture back to it.
    layer->add_device({"builtin", "Built-in Mic", "", true, InputFormat{48000, 2, SampleFormat::F32}});
    layer->fire_error("usb", AudioError{AudioErrorKind::AudioRouteChanged, {}});
    EXPECT_EQ(
        sink->wait_events(5),
        (std::vector<std::string>{
            "Opened:Built-in Mic",
            "Failed:The requested device is temporarily busy. Another application or stream may be using it.",
            "Failed:said the server", "Reopened:USB Mic", "Reopened:Built-in Mic"}));
    EXPECT_EQ(layer->open_streams("usb"), 0);
}

TEST_F(CaptureThreadTest, RestartsQueuedTogetherCauseOneReopen) {
    sink->close_gate();  // holds the thread in Opened while the commands queue up
    auto handle = start(DevicePreference::system_default());
    ASSERT_TRUE(handle.has_value());
    for (int i = 0; i < 3; ++i) {
        handle->commands()->send(CaptureCommand::Restart);
    }
    sink->open_gate();
    sink->wait_events(2);
    handle->stop();
    EXPECT_EQ(sink->events(), (std::vector<std::string>{"Opened:USB Mic", "Reopened:USB Mic", "Stopped"}));
    EXPECT_EQ(count(Op::BuildStream), 2u);
}

TEST_F(CaptureThreadTest, StopQueuedBehindARestartEndsWithoutReopening) {
    sink->close_gate();
    auto handle = start(DevicePreference::system_default());
    ASSERT_TRUE(handle.has_value());
    handle->commands()->send(CaptureCommand::Restart);
    handle->commands()->send(CaptureCommand::Stop);
    sink->open_gate();
    handle->stop();
    EXPECT_EQ(sink->events(), (std::vector<std::string>{"Opened:USB Mic", "Stopped"}));
    EXPECT_EQ(count(Op::BuildStream), 1u);
}

TEST_F(CaptureThreadTest, ReopenScheduleFastBackOffThenFailedThenSlowRetries) {
    auto clock = std::make_shared<ManualReopenClock>();
    ReopenSchedule schedule{{10ms, 20ms, 30ms, 40ms, 50ms}, 50ms, 400ms, clock};
    auto handle = start(DevicePreference::system_default(), schedule);
    ASSERT_TRUE(handle.has_value());
    sink->wait_events(1);

    layer->fail(Op::DefaultInput, AudioError{});
    layer->fire_error("usb", AudioError{AudioErrorKind::DeviceNotAvailable, {}});
    ASSERT_TRUE(clock->wait_waits(1));
    handle->commands()->send(CaptureCommand::Restart);  // does not shorten the wait under way: 10 ms remain
    ASSERT_TRUE(clock->wait_waits(2));
    clock->release(5);
    auto events = sink->wait_events(3);
    ASSERT_EQ(events,
              (std::vector<std::string>{
                  "Opened:USB Mic", "Failed:capture stopped, could not reopen: no device: no default input",
                  "Stopped"}));
    EXPECT_EQ(attempts_after(1).size(), 6u);  // the immediate reopen and one after each of the five waits

    // Slow retries, silent: 50 ms, then min(wait, 400) × 2: 100, 200, 400 ms.
    clock->release(3);
    ASSERT_TRUE(clock->wait_waits(10));
    EXPECT_EQ(clock->waits(), (std::vector<std::chrono::milliseconds>{10ms, 10ms, 20ms, 30ms, 40ms, 50ms,
                                                                      50ms, 100ms, 200ms, 400ms}));
    EXPECT_EQ(sink->events().size(), 3u);

    // The next slow retry succeeds.
    layer->clear_failures();
    clock->release(1);
    sink->wait_events(4);
    EXPECT_EQ(sink->events().back(), "Reopened:USB Mic");

    // After a success the next failure runs the whole fast back-off again, and the slow wait starts over.
    layer->fail(Op::DefaultInput, AudioError{});
    layer->fire_error("usb", AudioError{AudioErrorKind::StreamInvalidated, {}});
    clock->release(5);
    ASSERT_TRUE(clock->wait_waits(16));
    const auto waits = clock->waits();
    EXPECT_EQ(std::vector(waits.begin() + 10, waits.end()),
              (std::vector<std::chrono::milliseconds>{10ms, 20ms, 30ms, 40ms, 50ms, 50ms}));  // not 800 ms
    handle->stop();
    EXPECT_EQ(
        sink->events(),
        (std::vector<std::string>{
            "Opened:USB Mic", "Failed:capture stopped, could not reopen: no device: no default input",
            "Stopped", "Reopened:USB Mic",
            "Failed:capture stopped, could not reopen: no device: no default input", "Stopped", "Stopped"}));
}

TEST_F(CaptureThreadTest, StopDuringABackOffWaitEndsAtOnceWithoutFailed) {
    // The clock never lets a wait pass: only the Stop can end it.
    auto clock = std::make_shared<ManualReopenClock>();
    auto handle =
        start(DevicePreference::system_default(), ReopenSchedule{{60s, 60s, 60s, 60s, 60s}, 60s, 60s, clock});
    ASSERT_TRUE(handle.has_value());
    sink->wait_events(1);
    layer->fail(Op::DefaultInput, AudioError{});
    layer->fire_error("usb", AudioError{AudioErrorKind::DeviceNotAvailable, {}});
    ASSERT_TRUE(clock->wait_waits(1));
    handle->stop();
    EXPECT_EQ(clock->waits(), (std::vector<std::chrono::milliseconds>{60s}));
    EXPECT_EQ(sink->events(), (std::vector<std::string>{"Opened:USB Mic", "Stopped"}));
}

}  // namespace
}  // namespace tarvik::capture
