#include "audio-tap/write_all.hpp"

#include <limits.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>

namespace tarvik::tap {

std::size_t write_all(int fd, std::span<const std::byte> bytes, int abandon_fd) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        if (abandon_fd >= 0) {
            // A pipe that polls writable takes PIPE_BUF bytes without blocking, so no write below can hang.
            std::array<pollfd, 2> fds{{{fd, POLLOUT, 0}, {abandon_fd, POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (fds[1].revents != 0) {
                break;
            }
        }
        const std::size_t chunk = abandon_fd >= 0 ? std::min<std::size_t>(bytes.size() - written, PIPE_BUF)
                                                  : bytes.size() - written;
        const ssize_t result = ::write(fd, bytes.data() + written, chunk);
        if (result < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (result <= 0) {
            break;
        }
        written += static_cast<std::size_t>(result);
    }
    return written;
}

}  // namespace tarvik::tap
