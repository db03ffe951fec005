#include "platform/webview/web_process_memory.hpp"

#include <glib.h>

namespace tarvik::webview {

void pace_web_process_collections() {
    g_setenv(kGenerationalOption, "false", FALSE);
    g_setenv(kCollectEveryOption, kCollectEveryBytes, FALSE);
}

void return_web_process_buffers() {
    g_setenv(kOwnPagesOption, kOwnPagesBytes, FALSE);
}

}  // namespace tarvik::webview
