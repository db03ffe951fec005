#include "platform/webview/web_process_memory.hpp"

#include <glib.h>

#include <algorithm>
#include <mutex>

namespace tarvik::webview {
namespace {

std::mutex set_here_mutex;
std::vector<std::string> set_here;

}  // namespace

void set_for_web_processes(const char* name, const char* value) {
    if (g_getenv(name) != nullptr) {
        return;
    }
    g_setenv(name, value, TRUE);
    const std::lock_guard lock(set_here_mutex);
    if (std::find(set_here.begin(), set_here.end(), name) == set_here.end()) {
        set_here.emplace_back(name);
    }
}

std::vector<std::string> variables_set_for_web_processes() {
    const std::lock_guard lock(set_here_mutex);
    return set_here;
}

void pace_web_process_collections() {
    set_for_web_processes(kGenerationalOption, "false");
    set_for_web_processes(kCollectEveryOption, kCollectEveryBytes);
}

void return_web_process_buffers() {
    set_for_web_processes(kOwnPagesOption, kOwnPagesBytes);
}

}  // namespace tarvik::webview
