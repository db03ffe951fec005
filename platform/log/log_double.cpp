#include "platform/log/log_double.hpp"

namespace tarvik::platform {

void LogDouble::write(LogLevel level, std::string_view component, std::string_view message) {
    std::string line =
        std::string(level_name(level)) + " " + std::string(component) + ": " + std::string(message);
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> LogDouble::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

ScopedLogDouble::ScopedLogDouble(LogLevel most) {
    set_log_sink(sink_, most);
}

ScopedLogDouble::~ScopedLogDouble() {
    set_log_sink(nullptr, LogLevel::warning);
}

}  // namespace tarvik::platform
