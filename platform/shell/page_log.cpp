#include "platform/shell/page_log.hpp"

#include <regex>

namespace tarvik::shell {
namespace {

constexpr platform::Log log("page");

// A byte that continues a UTF-8 sequence.
bool continues(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string redact_page_text(std::string_view text) {
    static const std::regex kAddress(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s'"]*)");
    static const std::regex kEmail(R"([^\s'"<>@]+@[^\s'"<>@]+\.[A-Za-z]{2,})");
    static const std::regex kQuoted(R"("[^"]*")");
    std::string redacted = std::regex_replace(std::string(text), kAddress, "<address>");
    redacted = std::regex_replace(redacted, kEmail, "<e-mail>");
    redacted = std::regex_replace(redacted, kQuoted, "\"...\"");
    if (redacted.size() > kPageLogLimit) {
        std::size_t end = kPageLogLimit;
        while (end > 0 && continues(redacted[end])) {
            --end;
        }
        redacted = redacted.substr(0, end) + "...";
    }
    return redacted;
}

void log_page_report(std::string_view window_label, std::string_view level, std::string_view text) {
    const std::string line = std::string(window_label) + " page: " + redact_page_text(text);
    if (level == "debug") {
        log.debug(line);
    } else {
        log.warning(line);
    }
}

}  // namespace tarvik::shell
