#include "platform/log/log_glib.hpp"

#include <glib.h>

#include <cstdio>
#include <string>

namespace tarvik::platform {
namespace {

GLogLevelFlags glib_level(LogLevel level) {
    switch (level) {
        case LogLevel::error:
            return G_LOG_LEVEL_CRITICAL;  // G_LOG_LEVEL_ERROR would abort the program
        case LogLevel::warning:
            return G_LOG_LEVEL_WARNING;
        case LogLevel::info:
            return G_LOG_LEVEL_INFO;
        case LogLevel::debug:
            return G_LOG_LEVEL_DEBUG;
    }
    return G_LOG_LEVEL_DEBUG;
}

// syslog priorities, as the journal files them.
const char* priority(LogLevel level) {
    switch (level) {
        case LogLevel::error:
            return "3";
        case LogLevel::warning:
            return "4";
        case LogLevel::info:
            return "6";
        case LogLevel::debug:
            return "7";
    }
    return "7";
}

}  // namespace

GlibLogSink::GlibLogSink() : journal_(g_log_writer_is_journald(fileno(stderr)) != FALSE) {}

void GlibLogSink::write(LogLevel level, std::string_view component, std::string_view message) {
    const std::string text = std::string(component) + ": " + std::string(message);
    const std::string component_text(component);
    const GLogField fields[] = {
        {"GLIB_DOMAIN", "tarvik", -1},
        {"PRIORITY", priority(level), -1},
        {"TARVIK_COMPONENT", component_text.c_str(), -1},
        {"MESSAGE", text.c_str(), -1},
    };
    const GLogLevelFlags flags = glib_level(level);
    // The writers are called directly: the process-wide default writer would drop info and debug records
    // unless G_MESSAGES_DEBUG is set, and would print them on standard output.
    if (journal_ &&
        g_log_writer_journald(flags, fields, G_N_ELEMENTS(fields), nullptr) == G_LOG_WRITER_HANDLED) {
        return;
    }
    gchar* line = g_log_writer_format_fields(flags, fields, G_N_ELEMENTS(fields), FALSE);
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    g_free(line);
}

void install_glib_log() {
    set_log_sink(std::make_shared<GlibLogSink>(), log_level_from_environment());
}

}  // namespace tarvik::platform
