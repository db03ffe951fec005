#include "desktop/deep_links.hpp"

#include "desktop/commands/main_window.hpp"
#include "platform/base/json/writer.hpp"
#include "platform/base/url/url.hpp"
#include "platform/log/log.hpp"

namespace tarvik::desktop {
namespace {
constexpr platform::Log log("links");
}  // namespace

void on_deep_link(shell::App& app, std::span<const std::string> urls) {
    for (const std::string& text : urls) {
        auto url = parse_url(text);
        // The program's links name a host ("tarvik://auth/..."); "tarvik:no-slashes" is none of them.
        if (!url || url->scheme != kLinkScheme || !url->host) {
            log.debug("ignored a link that is not the program's own");  // never the link: it may hold a code
            continue;
        }
        log.if_failed(platform::LogLevel::warning, "show the main window for a link",
                      commands::show_main_window(app));
        log.if_failed(platform::LogLevel::warning, "hand a link to the main window",
                      app.emit_to(commands::kMainWindow, "link://opened", json::quote(url->text)));
    }
}

void register_deep_link_listener(shell::App& app) {
    app.on_open_urls([&app](std::span<const std::string> urls) { on_deep_link(app, urls); });
}

}  // namespace tarvik::desktop
