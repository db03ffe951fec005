#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio-tap/tap_backend.hpp"
#include "platform/base/result/result.hpp"

namespace tarvik::tap {

// An in-memory tap for tests: scripted answers for each step, a log of the calls, and input cycles that the
// test delivers itself.
//
// Thread rules: configure it before the helper runs; `deliver` and `fail_device` from any thread.
class FakeTapBackend final : public TapBackend {
  public:
    Result<std::string> output_device = "speakers";
    std::expected<void, PlatformStatus> tap_result;
    std::expected<void, PlatformStatus> device_result;
    std::optional<TapStreamFormat> format = TapStreamFormat{.sample_rate_hz = 48000, .channels = 1};
    std::expected<void, PlatformStatus> io_result;
    std::expected<void, PlatformStatus> start_result;
    // Runs inside a successful `start_device`, as the device's first moments (audio may precede "ready").
    std::function<void()> on_started;

    // Names of the calls made so far, in order ("default_output_device", "create_tap", ...).
    std::vector<std::string> calls() const;

    // One input cycle; dropped unless the device runs.
    void deliver(std::span<const float> interleaved);
    void fail_device(std::string_view message);

    Result<std::string> default_output_device() override;
    std::expected<void, PlatformStatus> create_tap() override;
    std::expected<void, PlatformStatus> create_device() override;
    std::optional<TapStreamFormat> tap_format() override;
    std::expected<void, PlatformStatus> create_io(TapSink& sink) override;
    std::expected<void, PlatformStatus> start_device() override;
    void stop_device() override;
    void destroy_io() override;
    void destroy_device() override;
    void destroy_tap() override;

  private:
    void log(std::string call);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    TapSink* sink_ = nullptr;
    bool running_ = false;
};

}  // namespace tarvik::tap
