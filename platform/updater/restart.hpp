#pragma once

#include <filesystem>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

// The path of the running program's executable, read once at start-up (before an update replaces the file,
// after which /proc/self/exe names the old, deleted one).
std::filesystem::path running_executable();

// Replaces the process with a fresh start of program, with the arguments this process was started with.
// Returns only when that fails.
Result<void> restart_process(const std::filesystem::path& program);

}  // namespace tarvik::platform
