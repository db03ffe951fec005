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
    // The panels, the lecture keys and window placement are X11's (input shapes, key grabs, positions), none
    // of which a Wayland client has: under a Wayland session the program runs through XWayland, and so do its
    // web processes, which take the back-end from the environment (the link opener starts browsers without
    // it).
    if (g_getenv("WAYLAND_DISPLAY") != nullptr) {
        if (g_getenv("DISPLAY") == nullptr) {
            std::fprintf(stderr, "%s needs XWayland in a Wayland session, and DISPLAY is not set\n",
                         config.application_name.c_str());
        }
        g_setenv("GDK_BACKEND", "x11", TRUE);
    }
    // Lives until the process ends: hooks and late main-thread tasks may still hold references to it.
    auto* app = new gtk::GtkApp(std::move(config), std::move(hooks), std::move(plugins));
    return app->run(argc, argv);
}

}  // namespace tarvik::shell
