// Test tool: reads TarvikAudioTap's event lines on stdin with the desktop program's reader and prints one
// word per line, the event's type; a line that the reader refuses is printed with its error and makes the
// exit status 1.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "audio-capture/tap_lines.hpp"

namespace {

struct TypeName {
    const char* operator()(const tarvik::capture::TapReady&) const { return "ready"; }
    const char* operator()(const tarvik::capture::TapLevel&) const { return "level"; }
    const char* operator()(const tarvik::capture::TapError&) const { return "error"; }
    const char* operator()(const tarvik::capture::TapStopped&) const { return "stopped"; }
};

}  // namespace

int main() {
    const std::string input{std::istreambuf_iterator<char>{std::cin}, std::istreambuf_iterator<char>{}};
    tarvik::capture::TapLineBuffer buffer;
    const auto lines = tarvik::capture::parse_tap_lines(
        buffer, std::span{reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
    int status = buffer.pending.empty() ? 0 : 1;  // every line the helper writes ends in a line feed
    for (const auto& line : lines) {
        if (const auto* event = std::get_if<tarvik::capture::TapEvent>(&line)) {
            std::cout << std::visit(TypeName{}, *event) << '\n';
        } else {
            const auto& unparsed = std::get<tarvik::capture::UnparsedTapLine>(line);
            std::cout << "unparsed: " << unparsed.error << ": " << unparsed.line;
            status = 1;
        }
    }
    return status;
}
