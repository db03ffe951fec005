#include "platform/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/log/log_double.hpp"
#include "platform/log/log_glib.hpp"

namespace tarvik::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr Log log("test");

void write_one_of_each() {
    log.error("e");
    log.warning("w");
    log.info("i");
    log.debug("d");
}

TEST(Log, QuietPassesWarningsAndErrorsOnlyVerbosePassesAll) {
    {
        ScopedLogDouble quiet(LogLevel::warning);
        write_one_of_each();
        EXPECT_THAT(quiet.lines(), ElementsAre("error test: e", "warning test: w"));
        EXPECT_FALSE(log.enabled(LogLevel::info));
    }
    {
        ScopedLogDouble verbose(LogLevel::debug);
        write_one_of_each();
        EXPECT_THAT(verbose.lines(),
                    ElementsAre("error test: e", "warning test: w", "info test: i", "debug test: d"));
    }
    // Without a sink records go nowhere.
    write_one_of_each();
}

TEST(Log, VerboseOnlyWhenTheVariableIsOne) {
    const struct {
        const char* value;
        LogLevel level;
    } cases[] = {{nullptr, LogLevel::warning},
                 {"0", LogLevel::warning},
                 {"yes", LogLevel::warning},
                 {"1", LogLevel::debug}};
    for (const auto& c : cases) {
        if (c.value) {
            setenv(kVerboseLogVariable, c.value, 1);
        } else {
            unsetenv(kVerboseLogVariable);
        }
        EXPECT_EQ(log_level_from_environment(), c.level) << (c.value ? c.value : "unset");
    }
    unsetenv(kVerboseLogVariable);
}

TEST(Log, IfFailedWritesWhatFailedAndWhyOnlyOnFailure) {
    ScopedLogDouble quiet(LogLevel::warning);
    log.if_failed(LogLevel::warning, "show the panel", std::expected<void, std::string>{});
    log.if_failed(LogLevel::warning, "show the panel",
                  std::expected<int, std::string>{std::unexpect, "gone"});
    log.if_failed(LogLevel::debug, "hide the panel", std::expected<void, std::string>{std::unexpect, "gone"});
    EXPECT_THAT(quiet.lines(), ElementsAre("warning test: could not show the panel: gone"));
}

// A device gone bad: ten thousand holes in a few seconds leave a handful of lines, and no count is lost.
TEST(RateLimitedLog, ABurstOfTenThousandLeavesAHandfulOfLinesWithTheirCount) {
    ScopedLogDouble quiet(LogLevel::warning);
    auto now = std::chrono::steady_clock::time_point{};
    {
        RateLimitedLog holes(log, LogLevel::warning, "microphone hole", [&] { return now; });
        for (int i = 0; i < 10'000; ++i) {
            holes.note(20);
            now += std::chrono::microseconds(1200);  // 12 s in all
        }
        EXPECT_THAT(quiet.lines(),
                    ElementsAre("warning test: microphone hole: 20 ms",
                                "warning test: microphone hole: 20 ms; before it 4166 more since "
                                "the last line, 83320 ms in all",
                                "warning test: microphone hole: 20 ms; before it 4166 more since "
                                "the last line, 83320 ms in all"));
    }
    ASSERT_EQ(quiet.lines().size(), 4U);
    EXPECT_EQ(quiet.lines()[3],
              "warning test: microphone hole: 1665 more since the last line, 33300 ms in all");
}

TEST(RateLimitedLog, EventsFartherApartThanTheIntervalAreEachWritten) {
    ScopedLogDouble quiet(LogLevel::warning);
    auto now = std::chrono::steady_clock::time_point{};
    RateLimitedLog holes(log, LogLevel::warning, "overrun", [&] { return now; });
    holes.note(40);
    now += RateLimitedLog::kInterval;
    holes.note(60);
    EXPECT_THAT(quiet.lines(), ElementsAre("warning test: overrun: 40 ms", "warning test: overrun: 60 ms"));
}

// Outside a desktop session standard error is no journal: the GLib sink writes one line there per record.
TEST(GlibLogSink, WritesOneLineWithComponentToStandardError) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    set_log_sink(std::make_shared<GlibLogSink>(), LogLevel::debug);
    log.info("connection dropped");
    set_log_sink(nullptr, LogLevel::warning);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(pipe_ends[1]);
    std::string written;
    char buffer[512];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        written.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    EXPECT_THAT(written, HasSubstr("test: connection dropped\n"));
    EXPECT_THAT(written, HasSubstr("tarvik-INFO"));
}

}  // namespace
}  // namespace tarvik::platform
