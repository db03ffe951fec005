#include "audio-tap/stop_sources.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace tarvik::tap {
namespace {

constexpr std::array<int, 3> stop_signals{SIGINT, SIGTERM, SIGHUP};

// The self-pipe's write end for the signal handler; -1 when no instance watches signals.
std::atomic<int> signal_wake_fd{-1};

void on_stop_signal(int /*signal*/) {
    const int saved_errno = errno;
    const int fd = signal_wake_fd.load();
    if (fd >= 0) {
        const auto cause = static_cast<char>(StopCause::signal);
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &cause, 1);
    }
    errno = saved_errno;
}

}  // namespace

StopSources::StopSources(int input_fd) : input_fd_(input_fd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::abort();  // no descriptors left at start: nothing sensible can run
    }
    wake_read_fd_ = fds[0];
    wake_write_fd_ = fds[1];
}

StopSources::~StopSources() {
    if (watching_signals_) {
        for (std::size_t i = 0; i < stop_signals.size(); ++i) {
            ::sigaction(stop_signals[i], &previous_actions_[i], nullptr);
        }
        signal_wake_fd.store(-1);
    }
    ::close(wake_read_fd_);
    ::close(wake_write_fd_);
}

void StopSources::watch_signals() {
    if (watching_signals_) {
        return;
    }
    signal_wake_fd.store(wake_write_fd_);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < stop_signals.size(); ++i) {
        ::sigaction(stop_signals[i], &action, &previous_actions_[i]);
    }
    watching_signals_ = true;
}

void StopSources::set_time_limit(std::chrono::nanoseconds limit) {
    deadline_ = std::chrono::steady_clock::now() + limit;
}

void StopSources::request_stop(StopCause cause) {
    const auto byte = static_cast<char>(cause);
    // A full pipe already holds a wake-up, which is all that is needed.
    [[maybe_unused]] const ssize_t ignored = ::write(wake_write_fd_, &byte, 1);
}

StopCause StopSources::wait() {
    while (true) {
        int timeout_ms = -1;
        if (deadline_) {
            const auto left = *deadline_ - std::chrono::steady_clock::now();
            if (left <= std::chrono::nanoseconds::zero()) {
                return StopCause::time_limit;
            }
            // Rounded up so the loop never wakes early and spins; capped to what poll takes.
            const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            timeout_ms = static_cast<int>(std::min<std::int64_t>(left_ms, std::numeric_limits<int>::max()));
        }
        std::array<pollfd, 2> fds{{{wake_read_fd_, POLLIN, 0}, {input_fd_, POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
        if (ready < 0) {
            continue;  // EINTR: a signal handler ran; its byte is in the pipe
        }
        if (fds[0].revents != 0) {
            char cause = 0;
            if (::read(wake_read_fd_, &cause, 1) == 1) {
                return static_cast<StopCause>(cause);
            }
        }
        if (fds[1].revents != 0) {
            if (const auto cause = read_input()) {
                return *cause;
            }
        }
    }
}

std::optional<StopCause> StopSources::read_input() {
    char discarded[4096];
    const ssize_t result = ::read(input_fd_, discarded, sizeof discarded);
    if (result > 0 || (result < 0 && (errno == EINTR || errno == EAGAIN))) {
        return std::nullopt;
    }
    // End of file, or an error such as EIO or EBADF that the next poll would report again at once.
    return StopCause::input_ended;
}

}  // namespace tarvik::tap
