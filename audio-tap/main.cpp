// TarvikAudioTap: captures what the computer plays and writes it to stdout as PCM16, with JSON event lines on
// stderr, until a signal, the end of stdin or the --seconds limit stops it.
#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <string_view>
#include <vector>

#include "audio-tap/command_line.hpp"
#include "audio-tap/pulse_tap_backend.hpp"
#include "audio-tap/stop_sources.hpp"
#include "audio-tap/tap_events.hpp"
#include "audio-tap/tap_helper.hpp"
#include "platform/log/log_glib.hpp"

namespace {

// A closed standard descriptor would be handed to the next open (the audio server's socket, say) and then be
// mistaken for stdin, stdout or stderr; /dev/null takes its place instead (a missing stdin reads as ended).
void open_missing_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    open_missing_standard_descriptors();
    // A reader that has gone makes writes fail with EPIPE, which the helper handles, instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);
    // Log lines go to standard error between the event lines; the desktop program passes them on to its log.
    tarvik::platform::install_glib_log();

    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const tarvik::tap::TapOptions options = tarvik::tap::parse_command_line(args);
    tarvik::tap::EventLog events{STDERR_FILENO};
    tarvik::tap::StopSources stop_sources{STDIN_FILENO};
    tarvik::tap::PulseTapBackend backend;
    tarvik::tap::TapHelper helper{options, backend, events, stop_sources, STDOUT_FILENO};
    return helper.run();
}
