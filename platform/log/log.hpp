// The program's log: levels, a component name per logger, and one sink for the whole process.
//
// Quiet by default: only warnings and errors pass, and a lecture that runs normally writes nothing. With
// TARVIK_VERBOSE=1 in the environment, info and debug records pass too (connection drops and resumes, for
// one). Messages never carry a secret, a token or a session address (whose query may hold one): callers log
// what happened and the service's own texts, never their credentials.
//
// Threads: every function may be called from any thread; the sink is swapped under a lock and written outside
// it, so a sink must be thread-safe itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::platform {

enum class LogLevel : std::uint8_t { error = 1, warning = 2, info = 3, debug = 4 };

std::string_view level_name(LogLevel level);

// Where records go: GLib's structured log on Linux (log_glib.hpp), an in-memory list in tests.
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view component, std::string_view message) = 0;
};

// The environment variable that makes the log verbose when set to "1".
inline constexpr const char* kVerboseLogVariable = "TARVIK_VERBOSE";
bool verbose_log_requested();

// Installs the process's sink: records up to `most` pass, the rest are dropped before formatting. Until a
// sink is installed, and after set_log_sink(nullptr, ...), records are dropped.
void set_log_sink(std::shared_ptr<LogSink> sink, LogLevel most);
// The level set_log_sink should pass for the environment: debug when verbose, else warning.
LogLevel log_level_from_environment();

// Text from outside the program (a page, the service's messages) made fit for the log: addresses, e-mail
// addresses and double-quoted text replaced, and cut to kOutsideTextLimit bytes (never inside a UTF-8
// sequence).
inline constexpr std::size_t kOutsideTextLimit = 400;
std::string outside_text(std::string_view text);

// A component's logger, e.g. `const Log log("transport"); log.warning("...")`.
class Log {
  public:
    explicit constexpr Log(std::string_view component) : component_(component) {}

    void error(std::string_view message) const { write(LogLevel::error, message); }
    void warning(std::string_view message) const { write(LogLevel::warning, message); }
    void info(std::string_view message) const { write(LogLevel::info, message); }
    void debug(std::string_view message) const { write(LogLevel::debug, message); }
    void write(LogLevel level, std::string_view message) const;
    // Whether a record of the level would pass: lets a caller skip building a costly message.
    bool enabled(LogLevel level) const;

    // For a result the caller cannot act on: a failure leaves "could not <doing>: <error>" at the level, e.g.
    // `log.if_failed(LogLevel::warning, "show the mascot", panel->order_front())`.
    template <class T>
    void if_failed(LogLevel level, std::string_view doing,
                   const std::expected<T, std::string>& result) const {
        if (!result) {
            write(level, "could not " + std::string(doing) + ": " + result.error());
        }
    }

    std::string_view component_;
};

// One kind of repeated event (an audio hole, an overrun) that a bad device could raise thousands of times a
// second: the first is written at once with its length, the rest of each interval are only counted, and the
// count goes with the first line of a later interval, or is written when the limiter goes.
//
// Threads: note() may be called from any thread.
class RateLimitedLog {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kInterval{5};

    RateLimitedLog(Log log, LogLevel level, std::string what, Clock clock = std::chrono::steady_clock::now);
    ~RateLimitedLog();
    RateLimitedLog(const RateLimitedLog&) = delete;
    RateLimitedLog& operator=(const RateLimitedLog&) = delete;

    // One event that lost or padded `ms` milliseconds of audio; without a length, one that cannot tell.
    void note(std::optional<std::uint64_t> ms = std::nullopt);

  private:
    std::string held_text() const;  // under mutex_

    Log log_;
    LogLevel level_;
    std::string what_;
    Clock clock_;
    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> interval_start_;
    std::uint64_t held_count_ = 0;
    std::uint64_t held_ms_ = 0;
};

}  // namespace tarvik::platform
