// What a page reports to the program's log over its message channel ({key, log, level}): its uncaught
// exceptions and unhandled rejections (caught by the script every page starts with), and what its own code
// found wrong. The text is the page's, so it is cut short and anything that may name a person or hold a
// secret is taken out before it is written.
#pragma once

#include <string>
#include <string_view>

#include "platform/log/log.hpp"

namespace tarvik::shell {

inline constexpr std::size_t kPageLogLimit = 400;

// The page's text with addresses, e-mail addresses and double-quoted text replaced, at most kPageLogLimit
// bytes (never a broken UTF-8 sequence).
std::string redact_page_text(std::string_view text);

// Writes one report of the window's page: at debug when `level` is "debug", else as a warning.
void log_page_report(std::string_view window_label, std::string_view level, std::string_view text);

}  // namespace tarvik::shell
