#include "desktop/deep_links.hpp"

#include <strings.h>

#include "desktop/commands/main_window.hpp"
#include "platform/base/json/writer.hpp"
#include "platform/shell/url.hpp"

namespace tarvik::desktop {

void on_deep_link(shell::App& app, std::span<const std::string> urls) {
    for (const std::string& text : urls) {
        auto url = shell::parse_url(text);
        if (!url) {
            continue;
        }
        const std::string_view scheme = std::string_view(url->text).substr(0, url->text.find("://"));
        if (scheme.size() != std::string_view(kLinkScheme).size() ||
            strncasecmp(scheme.data(), kLinkScheme, scheme.size()) != 0) {
            continue;
        }
        (void)commands::show_main_window(app);
        (void)app.emit_to(commands::kMainWindow, "link://opened", json::quote(url->text));
    }
}

void register_deep_link_listener(shell::App& app) {
    app.on_open_urls([&app](std::span<const std::string> urls) { on_deep_link(app, urls); });
}

}  // namespace tarvik::desktop
