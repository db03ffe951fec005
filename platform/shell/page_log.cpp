#include "platform/shell/page_log.hpp"

namespace tarvik::shell {
namespace {

constexpr platform::Log log("page");

}  // namespace

void log_page_report(std::string_view window_label, std::string_view level, std::string_view text) {
    const std::string line = std::string(window_label) + " page: " + platform::outside_text(text);
    if (level == "debug") {
        log.debug(line);
    } else {
        log.warning(line);
    }
}

}  // namespace tarvik::shell
