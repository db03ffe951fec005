#include "platform/opener/link_opener_gio.hpp"

#include <gio/gio.h>

#include <string>

#include "platform/webview/web_process_memory.hpp"

namespace tarvik::platform {
namespace {

class GioLinkOpener final : public LinkOpener {
  public:
    Result<void> open_url(std::string_view url) override {
        // The browser gets the link as one command-line argument, which Linux caps at 128 KiB with its NUL.
        constexpr std::size_t kMaxArgumentBytes = 128 * 1024 - 1;
        if (url.size() > kMaxArgumentBytes) {
            return std::unexpected("a link of " + std::to_string(url.size()) +
                                   " bytes is too long to hand to a browser (at most " +
                                   std::to_string(kMaxArgumentBytes) + ")");
        }
        const std::string url_z(url);
        GError* error = nullptr;
        // The browser is started as the desktop would start it: not with the back-end this program chose, nor
        // with the settings meant for this program's own web processes (a WebKit browser would take them).
        GAppLaunchContext* context = g_app_launch_context_new();
        g_app_launch_context_unsetenv(context, "GDK_BACKEND");
        for (const std::string& name : webview::variables_set_for_web_processes()) {
            g_app_launch_context_unsetenv(context, name.c_str());
        }
        const bool launched = g_app_info_launch_default_for_uri(url_z.c_str(), context, &error) != FALSE;
        g_object_unref(context);
        if (!launched) {
            std::string text = error != nullptr ? error->message : "no application opens " + url_z;
            g_clear_error(&error);
            return std::unexpected(text);
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<LinkOpener> make_gio_link_opener() {
    return make_scoped_link_opener(std::make_unique<GioLinkOpener>());
}

}  // namespace tarvik::platform
