#pragma once

#include <cstddef>
#include <span>

namespace tarvik::tap {

// Writes every byte to `fd`, going on after partial writes and interruptions, unless `abandon_fd` (when not
// -1) becomes readable first: a reader that stops reading without closing its end cannot hold the writer for
// longer than it takes to raise `abandon_fd`. Returns how many bytes were written, which is less than
// `bytes.size()` only when a write failed (for example the reader has gone) or the write was abandoned.
std::size_t write_all(int fd, std::span<const std::byte> bytes, int abandon_fd = -1);

}  // namespace tarvik::tap
