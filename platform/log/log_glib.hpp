// The Linux log sink: GLib structured logging. Under a desktop session, where standard error is connected to
// the journal, records go to the journal with their fields; otherwise one formatted line each goes to
// standard error (never standard output, which the tap helper uses for audio).
#pragma once

#include "platform/log/log.hpp"

namespace tarvik::platform {

class GlibLogSink final : public LogSink {
  public:
    GlibLogSink();
    void write(LogLevel level, std::string_view component, std::string_view message) override;

  private:
    bool journal_;
};

// Installs a GlibLogSink with the level the environment asks for; program entry points call it first.
void install_glib_log();

}  // namespace tarvik::platform
