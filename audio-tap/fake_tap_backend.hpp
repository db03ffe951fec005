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
    Result<std::uint32_t> tap_rate_hz = 48000;
    Result<void> start_result;
    // Runs inside a successful `start`, as the tap's first moments (audio may precede "ready").
    std::function<void()> on_started;

    // Names of the calls made so far, in order ("default_output_device", "open_tap", "start", "stop").
    std::vector<std::string> calls() const;

    // One input cycle; dropped unless the tap runs.
    void deliver(std::span<const float> mono);
    void fail_device(std::string_view message);

    Result<std::string> default_output_device() override;
    Result<std::uint32_t> open_tap() override;
    Result<void> start(TapSink& sink) override;
    void stop() override;

  private:
    void log(std::string call);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    TapSink* sink_ = nullptr;
};

}  // namespace tarvik::tap
