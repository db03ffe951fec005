// What a page reports to the program's log over its message channel ({key, log, level}): its uncaught
// exceptions and unhandled rejections (caught by the script every page starts with), and what its own code
// found wrong. The text is the page's, so it goes through platform::outside_text before it is written.
#pragma once

#include <string>
#include <string_view>

#include "platform/log/log.hpp"

namespace tarvik::shell {

// Writes one report of the window's page: at debug when `level` is "debug", else as a warning.
void log_page_report(std::string_view window_label, std::string_view level, std::string_view text);

}  // namespace tarvik::shell
