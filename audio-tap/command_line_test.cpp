/*
 * Checks the two steps from arguments to a timer value: parse_command_line keeps the numbers as
 * written, even negative or infinite ones, and time_limit then decides which of them mean a limit.
 * The argument cases are a table of inputs with both expected options, so each row also shows that
 * the option it leaves out keeps its default.
 */
#include "audio-tap/command_line.hpp"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace tarvik::tap {
namespace {

struct ArgumentCase {
    std::vector<std::string_view> args;
    double seconds;
    double rate_hz;
};

TEST(ParseCommandLine, ReadsOptionsFromTheFrontOfTheQueue) {
    const double inf = INFINITY;
    // 0x1p-1 is 1 × 2^-1 = 0.5, and 0x3E80 is 16000. In the row where "--seconds" is consumed as a
    // rate, the "2" after it is skipped as an unknown argument, so the seconds stay 0.
    const std::vector<ArgumentCase> cases{
        {{}, 0, 16000},
        {{"--seconds", "1", "--rate", "16000"}, 1, 16000},
        {{"--rate", "abc"}, 0, 16000},
        {{"--seconds", " 1"}, 0, 16000},
        {{"--seconds", "1 "}, 0, 16000},
        {{"--seconds", "1x"}, 0, 16000},
        {{"--seconds", ""}, 0, 16000},
        {{"--rate", "8 000"}, 0, 16000},
        {{"--seconds", "1", "--seconds", "0"}, 0, 16000},
        {{"--seconds", "1", "--seconds", "junk"},
         0,
         16000},  // the later, unreadable value leaves the default
        {{"--rate", "8000", "--rate", "44100"}, 0, 44100},
        {{"--verbose", "--rate", "8000"}, 0, 8000},
        {{"--verbose", "8000"}, 0, 16000},
        {{"--rate", "--seconds", "2"}, 0, 16000},  // "--seconds" is taken as the rate's (unreadable) value
        {{"--RATE", "8000"}, 0, 16000},
        {{"--seconds", "0.5", "--rate", "1e3"}, 0.5, 1000},
        {{"--seconds", "0x1p-1", "--rate", "0x3E80"}, 0.5, 16000},
        {{"--rate", "8000", "--seconds"}, 0, 8000},  // a trailing option without a value is ignored
        {{"--seconds", "-3"}, -3, 16000},
        {{"--rate", "-8000"}, 0, -8000},
        {{"--seconds", "inf", "--rate", "INFINITY"}, inf, inf},
    };
    for (const ArgumentCase& c : cases) {
        const TapOptions options = parse_command_line(c.args);
        // Brackets around each argument make empty ones and stray blanks visible in a failure
        // message.
        std::string shown;
        for (const auto arg : c.args) {
            shown += "[" + std::string{arg} + "]";
        }
        EXPECT_EQ(options.seconds, c.seconds) << shown;
        EXPECT_EQ(options.target_rate_hz, c.rate_hz) << shown;
    }
    // NaN compares unequal even to itself, so these values cannot go through the table's
    // EXPECT_EQ.
    const std::vector<std::string_view> not_a_number{"--seconds", "nan", "--rate", "NaN"};
    EXPECT_TRUE(std::isnan(parse_command_line(not_a_number).seconds));
    EXPECT_TRUE(std::isnan(parse_command_line(not_a_number).target_rate_hz));
}

TEST(TimeLimit, IsNoneClampedOrRoundedUp) {
    using std::chrono::nanoseconds;
    EXPECT_EQ(time_limit(0), std::nullopt);
    EXPECT_EQ(time_limit(-1), std::nullopt);
    EXPECT_EQ(time_limit(std::nan("")), std::nullopt);
    EXPECT_EQ(time_limit(INFINITY), std::nullopt);
    EXPECT_EQ(time_limit(-INFINITY), std::nullopt);
    EXPECT_EQ(time_limit(1.5), nanoseconds{1'500'000'000});
    // 1e-12 s is 0.001 ns, which rounds up to 1 instead of down to 0.
    EXPECT_EQ(time_limit(1e-12), nanoseconds{1});
    EXPECT_EQ(time_limit(1e300), max_time_limit);
    // Multiplying the largest double by 1e9 would overflow to infinity, so the clamp has to come
    // before the conversion.
    EXPECT_EQ(time_limit(1.7976931348623157e308), max_time_limit);
}

}  // namespace
}  // namespace tarvik::tap
