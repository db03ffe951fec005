#pragma once

#include <chrono>
#include <csignal>
#include <optional>

namespace tarvik::tap {

enum class StopCause {
    signal,         // SIGINT, SIGTERM or SIGHUP
    time_limit,     // the --seconds limit
    input_ended,    // end of standard input, or a read error that would recur
    output_closed,  // standard output can no longer be written
    device_failed,  // the device stopped delivering audio (the audio server went away, say)
};

// What ends a running helper, waited for in one poll loop: the three stop signals (their handler writes to a
// self-pipe), a time limit, the end of an input descriptor (bytes read from it are discarded), and a stop
// requested by another thread.
//
// Thread rules: `wait`, `watch_signals` and `set_time_limit` on one thread; `request_stop` from any thread.
// Only one instance may watch signals at a time; the destructor gives the signals their previous handling
// back.
class StopSources {
  public:
    explicit StopSources(int input_fd);
    ~StopSources();
    StopSources(const StopSources&) = delete;
    StopSources& operator=(const StopSources&) = delete;

    // From now on SIGINT, SIGTERM and SIGHUP stop the helper in order instead of ending the process.
    void watch_signals();
    // Stops the helper `limit` from now.
    void set_time_limit(std::chrono::nanoseconds limit);
    // Async-signal-safe.
    void request_stop(StopCause cause);
    // Blocks until a stop source fires and tells which.
    StopCause wait();

  private:
    std::optional<StopCause> read_input();

    int input_fd_;
    int wake_read_fd_ = -1;
    int wake_write_fd_ = -1;
    bool watching_signals_ = false;
    struct sigaction previous_actions_[3]{};
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace tarvik::tap
