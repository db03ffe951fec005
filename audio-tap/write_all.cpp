#include "audio-tap/write_all.hpp"

#include <unistd.h>
#include <cerrno>

namespace tarvik::tap {

std::size_t write_all(int fd, std::span<const std::byte> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) {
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
