#include "platform/base/thread/named_thread.hpp"

#include <pthread.h>

#include <system_error>

namespace tarvik::platform {

std::string cut_thread_name(std::string_view name) {
    if (name.size() <= max_thread_name_bytes) {
        return std::string(name);
    }
    std::size_t end = max_thread_name_bytes;
    // Step back over continuation bytes so that no character is split.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(name.substr(0, end));
}

Result<std::thread> start_named_thread(std::string_view name, std::function<void()> body) {
    try {
        return std::thread([name = cut_thread_name(name), body = std::move(body)] {
            pthread_setname_np(pthread_self(), name.c_str());
            body();
        });
    } catch (const std::system_error& error) {
        return fail("cannot start thread " + std::string(name) + ": " + error.what());
    }
}

std::string current_thread_name() {
    char name[max_thread_name_bytes + 1] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

}  // namespace tarvik::platform
