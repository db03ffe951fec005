#include "desktop/deep_links.hpp"

#include "desktop/commands/main_window.hpp"
#include "platform/base/json/writer.hpp"
#include "platform/base/url/url.hpp"

namespace tarvik::desktop {

void on_deep_link(shell::App& app, std::span<const std::string> urls) {
    for (const std::string& text : urls) {
        auto url = parse_url(text);
        // The program's links name a host ("tarvik://auth/..."); "tarvik:no-slashes" is none of them.
        if (!url || url->scheme != kLinkScheme || !url->host) {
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
