#include "platform/log/log.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tarvik::platform {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink;
    // Read without the lock so that a record that will not pass costs one atomic load.
    std::atomic<LogLevel> most{LogLevel::warning};
};

Installed& installed() {
    static Installed state;
    return state;
}

}  // namespace

std::string_view level_name(LogLevel level) {
    // Indexed by the level's value; 0 is no level.
    static constexpr std::array<std::string_view, 5> names{"?", "error", "warning", "info", "debug"};
    return names[static_cast<std::size_t>(level)];
}

bool verbose_log_requested() {
    const char* value = std::getenv(kVerboseLogVariable);
    return value != nullptr && std::string_view(value) == "1";
}

LogLevel log_level_from_environment() {
    return verbose_log_requested() ? LogLevel::debug : LogLevel::warning;
}

void set_log_sink(std::shared_ptr<LogSink> sink, LogLevel most) {
    Installed& state = installed();
    std::lock_guard lock(state.mutex);
    state.sink = std::move(sink);
    state.most.store(most, std::memory_order_relaxed);
}

bool Log::enabled(LogLevel level) const {
    return level <= installed().most.load(std::memory_order_relaxed);
}

void Log::write(LogLevel level, std::string_view message) const {
    if (!enabled(level)) {
        return;
    }
    std::shared_ptr<LogSink> sink;
    {
        Installed& state = installed();
        std::lock_guard lock(state.mutex);
        sink = state.sink;
    }
    if (sink) {
        sink->write(level, component_, message);
    }
}

}  // namespace tarvik::platform
