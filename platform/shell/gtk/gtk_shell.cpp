// The entry points of gtk_shell.hpp: the shell's run and the native handles of its windows.
#include "platform/shell/gtk/gtk_shell.hpp"

#include "platform/shell/gtk/gtk_app.hpp"

namespace tarvik::shell {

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
