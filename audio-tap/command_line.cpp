#include "audio-tap/command_line.hpp"

#include <locale.h>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tarvik::tap {
namespace {

// strtod in the C locale whatever the process locale is; the whole argument must be the number.
std::optional<double> read_number(std::string_view text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    // strtod would skip leading white space; such an argument is not a number here.
    if (text.empty() || std::string_view{" \t\n\v\f\r"}.find(text.front()) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string owned{text};  // strtod needs a terminated string; an embedded NUL must not end it early
    char* end = nullptr;
    const double value = strtod_l(owned.c_str(), &end, c_locale);
    if (end != owned.c_str() + owned.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

TapOptions parse_command_line(std::span<const std::string_view> args) {
    TapOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        double* target = nullptr;
        double fallback = 0;
        if (args[i] == "--seconds") {
            target = &options.seconds;
            fallback = TapOptions{}.seconds;
        } else if (args[i] == "--rate") {
            target = &options.target_rate_hz;
            fallback = TapOptions{}.target_rate_hz;
        }
        if (target == nullptr || i + 1 == args.size()) {
            continue;
        }
        *target = read_number(args[++i]).value_or(fallback);
    }
    return options;
}

std::optional<std::chrono::nanoseconds> time_limit(double seconds) {
    if (!(seconds > 0) || std::isinf(seconds)) {
        return std::nullopt;
    }
    const double max_seconds = static_cast<double>(max_time_limit.count());
    if (seconds >= max_seconds) {
        return max_time_limit;
    }
    return std::chrono::nanoseconds{static_cast<std::int64_t>(std::ceil(seconds * 1e9))};
}

}  // namespace tarvik::tap
