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

#include <cstdint>
#include <memory>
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

// A component's logger, e.g. `const Log log("transport"); log.warning("...")`.
class Log {
  public:
    explicit constexpr Log(std::string_view component) : component_(component) {}

    void error(std::string_view message) const { write(LogLevel::error, message); }
    void warning(std::string_view message) const { write(LogLevel::warning, message); }
    void info(std::string_view message) const { write(LogLevel::info, message); }
    void debug(std::string_view message) const { write(LogLevel::debug, message); }
    // Whether a record of the level would pass: lets a caller skip building a costly message.
    bool enabled(LogLevel level) const;

  private:
    void write(LogLevel level, std::string_view message) const;

    std::string_view component_;
};

}  // namespace tarvik::platform
