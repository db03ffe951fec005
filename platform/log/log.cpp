#include "platform/log/log.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <regex>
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

// A byte that continues a UTF-8 sequence.
bool continues(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string_view level_name(LogLevel level) {
    // Indexed by the level's value; 0 is no level.
    static constexpr std::array<std::string_view, 5> names{"?", "error", "warning", "info", "debug"};
    return names[static_cast<std::size_t>(level)];
}

std::string outside_text(std::string_view text) {
    static const std::regex kAddress(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s'"]*)");
    static const std::regex kEmail(R"([^\s'"<>@]+@[^\s'"<>@]+\.[A-Za-z]{2,})");
    static const std::regex kQuoted(R"("[^"]*")");
    std::string fit = std::regex_replace(std::string(text), kAddress, "<address>");
    fit = std::regex_replace(fit, kEmail, "<e-mail>");
    fit = std::regex_replace(fit, kQuoted, "\"...\"");
    if (fit.size() > kOutsideTextLimit) {
        std::size_t end = kOutsideTextLimit;
        while (end > 0 && continues(fit[end])) {
            --end;
        }
        fit = fit.substr(0, end) + "...";
    }
    return fit;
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

RateLimitedLog::RateLimitedLog(Log log, LogLevel level, std::string what, Clock clock)
    : log_(log), level_(level), what_(std::move(what)), clock_(std::move(clock)) {}

RateLimitedLog::~RateLimitedLog() {
    std::lock_guard lock(mutex_);
    if (held_count_ > 0) {
        log_.write(level_, what_ + ": " + held_text());
    }
}

void RateLimitedLog::note(std::optional<std::uint64_t> ms) {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    if (interval_start_ && now - *interval_start_ < kInterval) {
        ++held_count_;
        held_ms_ += ms.value_or(0);
        return;
    }
    std::string line = ms ? what_ + ": " + std::to_string(*ms) + " ms" : what_;
    if (held_count_ > 0) {
        line += "; before it " + held_text();
    }
    log_.write(level_, line);
    interval_start_ = now;
    held_count_ = 0;
    held_ms_ = 0;
}

std::string RateLimitedLog::held_text() const {
    std::string text = std::to_string(held_count_) + " more since the last line";
    return held_ms_ > 0 ? text + ", " + std::to_string(held_ms_) + " ms in all" : text;
}

}  // namespace tarvik::platform
