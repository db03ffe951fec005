// Small X11 helper for the shell's system tests and scripts/run:
//   tarvik-x11-tool screenshot FILE.png   saves the whole screen
//   tarvik-x11-tool close WINDOW_ID       sends the window a close request (WM_DELETE_WINDOW), as a window
//                                         manager's close button does

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int screenshot(const char* file) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* image =
        gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (image == nullptr) {
        std::fprintf(stderr, "tarvik-x11-tool: cannot read the screen\n");
        return 1;
    }
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(image, file, "png", &error, nullptr);
    g_object_unref(image);
    if (!saved) {
        std::fprintf(stderr, "tarvik-x11-tool: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    return 0;
}

int close_window(const char* id_text) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tarvik-x11-tool: no display\n");
        return 1;
    }
    const Window window = std::strtoul(id_text, nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "screenshot") == 0) {
        gdk_init(&argc, &argv);
        return screenshot(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        return close_window(argv[2]);
    }
    std::fprintf(stderr, "usage: tarvik-x11-tool screenshot FILE.png | close WINDOW_ID\n");
    return 2;
}
