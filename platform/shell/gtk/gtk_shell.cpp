// The application: its start, single instance and links, main-thread dispatch and event delivery (the
// GtkApp class in gtk_app.hpp), and the entry points of gtk_shell.hpp.
#include "platform/shell/gtk/gtk_shell.hpp"

#include "platform/shell/gtk/gtk_app.hpp"

namespace tarvik::shell {
namespace gtk {

// The arguments that are UTF-8 text. Links reach the running instance over D-Bus, which carries only UTF-8,
// so any other argument is refused here, on its own and with a message, before GLib would drop it.
std::vector<char*> utf8_arguments(int argc, char** argv) {
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || g_utf8_validate(argv[i], -1, nullptr)) {
            kept.push_back(argv[i]);
        } else {
            GString_ shown(g_strescape(argv[i], nullptr));
            kShellLog.warning(std::string("ignored an argument that is not UTF-8 text: \"") + shown.get() +
                              "\"");
        }
    }
    return kept;
}

}  // namespace gtk

GtkWindow* native_window(Window& window) {
    return static_cast<gtk::GtkShellWindow&>(window).gtk_window;
}

WebKitWebView* native_web_view(Window& window) {
    return static_cast<gtk::GtkShellWindow&>(window).view;
}

int run_gtk_shell(ShellConfig config, ShellHooks hooks, std::vector<std::unique_ptr<Plugin>> plugins,
                  int argc, char** argv) {
    // Lives until the process ends: hooks and late main-thread tasks may still hold references to it.
    auto* app = new gtk::GtkApp(std::move(config), std::move(hooks), std::move(plugins));
    return app->run(argc, argv);
}

}  // namespace tarvik::shell
