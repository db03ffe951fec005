// Small X11 helper for the shell's system tests and scripts/run:
//   tarvik-x11-tool screenshot FILE.png   saves the whole screen
//   tarvik-x11-tool screenshot FILE.png X Y W H
//                                         saves that part of the screen (clipped to it)
//   tarvik-x11-tool close WINDOW_ID       sends the window a close request (WM_DELETE_WINDOW), as a window
//                                         manager's close button does
//   tarvik-x11-tool hold-key CHORD        grabs a key chord such as ctrl+alt+y on the root window, as another
//                                         program holding that shortcut would; prints "held" and keeps it
//                                         until its standard input ends
//   tarvik-x11-tool clicks X Y W H        maps a plain window with that frame, takes the keyboard focus and
//                                         prints "ready WINDOW_ID", then "press BUTTON X Y" (root
//                                         coordinates) for every button press it receives and "focus
//                                         in"/"focus out" as the focus comes and goes, until its standard
//                                         input ends
//   tarvik-x11-tool watch WINDOW_ID SECS  prints "SECONDS OPACITY X Y WIDTH HEIGHT VIEWABLE" each time the
//                                         window's opacity property, frame or mapping changes (polled every
//                                         2 ms), then "SECONDS gone" once it is destroyed, or "SECONDS
//                                         timeout" after SECS
//   tarvik-x11-tool watch-new NAME SECS   prints "watching" once it knows the top-level windows named NAME,
//                                         waits for a new one, prints "window WINDOW_ID" and watches it as
//                                         above

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdk.h>

#include <sys/select.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

int screenshot(const char* file, GdkRectangle part) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkRectangle screen{0, 0, gdk_window_get_width(root), gdk_window_get_height(root)};
    GdkRectangle shown;
    if (part.width <= 0 || !gdk_rectangle_intersect(&screen, &part, &shown)) {
        shown = screen;
    }
    GdkPixbuf* image = gdk_pixbuf_get_from_window(root, shown.x, shown.y, shown.width, shown.height);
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

int hold_key(const char* chord) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tarvik-x11-tool: no display\n");
        return 1;
    }
    unsigned int modifiers = 0;
    std::string rest = chord;
    for (std::size_t plus = rest.find('+'); plus != std::string::npos; plus = rest.find('+')) {
        const std::string name = rest.substr(0, plus);
        rest.erase(0, plus + 1);
        modifiers |= name == "ctrl"    ? ControlMask
                     : name == "alt"   ? Mod1Mask
                     : name == "shift" ? ShiftMask
                     : name == "super" ? Mod4Mask
                                       : 0;
    }
    const KeyCode keycode = XKeysymToKeycode(display, XStringToKeysym(rest.c_str()));
    if (keycode == 0) {
        std::fprintf(stderr, "tarvik-x11-tool: no key %s\n", rest.c_str());
        return 1;
    }
    XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    std::printf("held\n");
    std::fflush(stdout);
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    XCloseDisplay(display);
    return 0;
}

int record_clicks(int x, int y, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tarvik-x11-tool: no display\n");
        return 1;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x4060a0;
    attributes.event_mask = ButtonPressMask | FocusChangeMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "click-recorder");
    XMapWindow(display, window);
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::printf("ready 0x%lx\n", window);
    std::fflush(stdout);
    const int connection = ConnectionNumber(display);
    while (true) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == ButtonPress) {
                std::printf("press %u %d %d\n", event.xbutton.button, event.xbutton.x_root,
                            event.xbutton.y_root);
            } else if ((event.type == FocusIn || event.type == FocusOut) && event.xfocus.mode != NotifyGrab &&
                       event.xfocus.mode != NotifyUngrab) {
                // A keyboard grab and its end (mutter takes one around a click) leave the focus where it was.
                std::printf("focus %s\n", event.type == FocusIn ? "in" : "out");
            }
            std::fflush(stdout);
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        FD_SET(STDIN_FILENO, &readable);
        if (select(connection + 1, &readable, nullptr, nullptr, nullptr) < 0) {
            break;
        }
        char byte = 0;
        if (FD_ISSET(STDIN_FILENO, &readable) && read(STDIN_FILENO, &byte, 1) <= 0) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}

}  // namespace

// The top-level windows named `name`.
std::set<Window> windows_named(Display* display, const char* name) {
    std::set<Window> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
            if (std::strcmp(title, name) == 0) {
                found.insert(children[i]);
            }
            XFree(title);
        }
    }
    XFree(children);
    return found;
}

int watch_window(const char* target, std::chrono::duration<double> limit, bool new_window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "tarvik-x11-tool: no display\n");
        return 1;
    }
    // A destroyed window answers BadWindow, which the failing request reports by its status.
    XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    const auto start = std::chrono::steady_clock::now();
    Window window = 0;
    if (new_window) {
        const std::set<Window> before = windows_named(display, target);
        std::printf("watching\n");
        std::fflush(stdout);
        while (window == 0) {
            if (std::chrono::steady_clock::now() - start > limit) {
                std::printf("timeout\n");
                return 0;
            }
            for (Window found : windows_named(display, target)) {
                if (!before.contains(found)) {
                    window = found;
                }
            }
            usleep(1000);
        }
        std::printf("window 0x%lx\n", window);
    } else {
        window = std::strtoul(target, nullptr, 0);
    }
    const Atom opacity_atom = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    std::string last;
    for (;;) {
        const std::chrono::duration<double> at = std::chrono::steady_clock::now() - start;
        if (at > limit) {
            std::printf("%.4f timeout\n", at.count());
            return 0;
        }
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0) {
            std::printf("%.4f gone\n", at.count());
            return 0;
        }
        int x = 0;
        int y = 0;
        Window child = 0;
        if (XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) == 0) {
            continue;  // went in between: the next look says so
        }
        double opacity = 1;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, opacity_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            if (count == 1 && format == 32) {
                // Format 32 comes as longs, sign-extended on 64-bit machines.
                opacity = static_cast<double>(*reinterpret_cast<unsigned long*>(data) & 0xffffffffUL) /
                          0xffffffffUL;
            }
            XFree(data);
        }
        char line[160];
        std::snprintf(line, sizeof line, "%.4f %d %d %d %d %d", opacity, x, y, attributes.width,
                      attributes.height, attributes.map_state == IsViewable ? 1 : 0);
        if (line != last) {
            last = line;
            std::printf("%.4f %s\n", at.count(), line);
            std::fflush(stdout);
        }
        usleep(2000);
    }
}

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 7) && std::strcmp(argv[1], "screenshot") == 0) {
        GdkRectangle part{0, 0, 0, 0};
        if (argc == 7) {
            part = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
        }
        const char* file = argv[2];
        gdk_init(&argc, &argv);
        return screenshot(file, part);
    }
    if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        return close_window(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "hold-key") == 0) {
        return hold_key(argv[2]);
    }
    if (argc == 6 && std::strcmp(argv[1], "clicks") == 0) {
        return record_clicks(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    }
    if (argc == 4 && std::strcmp(argv[1], "watch") == 0) {
        return watch_window(argv[2], std::chrono::duration<double>(std::atof(argv[3])), false);
    }
    if (argc == 4 && std::strcmp(argv[1], "watch-new") == 0) {
        return watch_window(argv[2], std::chrono::duration<double>(std::atof(argv[3])), true);
    }
    std::fprintf(stderr,
                 "usage: tarvik-x11-tool screenshot FILE.png [X Y W H] | close WINDOW_ID | hold-key CHORD | "
                 "clicks X Y W H | "
                 "watch WINDOW_ID SECONDS | watch-new NAME SECONDS\n");
    return 2;
}
