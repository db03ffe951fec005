// The process spawner on Linux.
#pragma once

#include <memory>

#include "platform/process/process_spawner.hpp"

namespace tarvik::platform {

// posix_spawn with close-on-exec pipes; one watcher thread per child reads both pipes and then reaps it.
std::shared_ptr<ProcessSpawner> make_posix_spawner();

}  // namespace tarvik::platform
