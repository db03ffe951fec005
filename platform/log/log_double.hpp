// In-memory log sink for tests: keeps every record that passed the level, as "level component: message".
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log/log.hpp"

namespace tarvik::platform {

class LogDouble final : public LogSink {
  public:
    void write(LogLevel level, std::string_view component, std::string_view message) override;
    std::vector<std::string> lines() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Installs a LogDouble for the life of the object, then restores the quiet default with no sink.
class ScopedLogDouble {
  public:
    explicit ScopedLogDouble(LogLevel most);
    ~ScopedLogDouble();
    ScopedLogDouble(const ScopedLogDouble&) = delete;
    ScopedLogDouble& operator=(const ScopedLogDouble&) = delete;

    std::vector<std::string> lines() const { return sink_->lines(); }

  private:
    std::shared_ptr<LogDouble> sink_ = std::make_shared<LogDouble>();
};

}  // namespace tarvik::platform
