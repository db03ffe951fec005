#include "platform/opener/default_browser.hpp"

#include <gio/gio.h>

namespace tarvik::platform {

std::optional<std::string> default_browser_name() {
    GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https");
    if (browser == nullptr) {
        return std::nullopt;
    }
    // The entry's Name in the student's language; its display name may be a longer full name ("Firefox ESR
    // Web Browser"), too long for a button.
    const char* name = g_app_info_get_name(browser);
    std::optional<std::string> shown;
    if (name != nullptr && *name != '\0') {
        shown = name;
    }
    g_object_unref(browser);
    return shown;
}

}  // namespace tarvik::platform
