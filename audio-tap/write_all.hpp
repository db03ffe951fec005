#pragma once

#include <cstddef>
#include <span>

namespace tarvik::tap {

// Writes every byte to `fd`, going on after partial writes and interruptions. Returns how many bytes were
// written, which is less than `bytes.size()` only when a write failed (for example the reader has gone).
std::size_t write_all(int fd, std::span<const std::byte> bytes);

}  // namespace tarvik::tap
