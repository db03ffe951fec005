#pragma once

// Threads that carry a name, as tools like top -H and gdb show it. Linux keeps at most 15 bytes of a thread
// name: a longer name is cut to its first 15 bytes (at a UTF-8 character boundary), on purpose.

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

inline constexpr std::size_t max_thread_name_bytes = 15;

// The name as the system will keep it.
std::string cut_thread_name(std::string_view name);

// Starts body on a new thread named name. Fails with a text when the system cannot start a thread.
Result<std::thread> start_named_thread(std::string_view name, std::function<void()> body);

// The calling thread's name.
std::string current_thread_name();

}  // namespace tarvik::platform
