#include "platform/log/log_glib.hpp"

#include <glib.h>

#include <array>
#include <cstdio>
#include <string>

namespace tarvik::platform {
namespace {

// GLib's level and the syslog priority the journal files a record under, indexed by the level's value.
struct GlibLevel {
    GLogLevelFlags flags;
    const char* priority;
};
constexpr std::array<GlibLevel, 5> kGlibLevels{{
    {G_LOG_LEVEL_DEBUG, "7"},
    {G_LOG_LEVEL_CRITICAL, "3"},  // error: G_LOG_LEVEL_ERROR would abort the program
    {G_LOG_LEVEL_WARNING, "4"},
    {G_LOG_LEVEL_INFO, "6"},
    {G_LOG_LEVEL_DEBUG, "7"},
}};

}  // namespace

GlibLogSink::GlibLogSink() : journal_(g_log_writer_is_journald(fileno(stderr)) != FALSE) {}

void GlibLogSink::write(LogLevel level, std::string_view component, std::string_view message) {
    const std::string text = std::string(component) + ": " + std::string(message);
    const std::string component_text(component);
    const GLogField fields[] = {
        {"GLIB_DOMAIN", "tarvik", -1},
        {"PRIORITY", kGlibLevels[static_cast<std::size_t>(level)].priority, -1},
        {"TARVIK_COMPONENT", component_text.c_str(), -1},
        {"MESSAGE", text.c_str(), -1},
    };
    const GLogLevelFlags flags = kGlibLevels[static_cast<std::size_t>(level)].flags;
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
