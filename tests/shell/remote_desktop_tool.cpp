// Types and clicks in a headless mutter Wayland session, which has no keyboard or pointer of its own, through
// mutter's RemoteDesktop D-Bus API. Reads commands from standard input and answers each with "done" (or
// "error MESSAGE"); the session lasts as long as the tool, since mutter ends it when its caller leaves.
//   key KEYSYM 1|0       presses or releases a key, its keysym in hexadecimal (ffeb is Super_L)
//   move DX DY           moves the pointer by that much (mutter keeps it on the screen)
//   button CODE 1|0      presses or releases a pointer button, its evdev code (272 is the left button)
// It prints "started" once the session runs.

#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";

struct Session {
    GDBusConnection* bus;
    std::string path;

    // Calls a method of the session; an empty string, or the error's message.
    std::string call(const char* method, GVariant* arguments) const {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, kService, path.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", method, arguments, nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (!reply) {
            std::string message = error->message;
            g_error_free(error);
            return message;
        }
        g_variant_unref(reply);
        return {};
    }
};

std::string run(const Session& session, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "key") {
        std::string keysym;
        int pressed = 0;
        if (words >> keysym >> pressed) {
            return session.call(
                "NotifyKeyboardKeysym",
                g_variant_new("(ub)", static_cast<guint32>(std::stoul(keysym, nullptr, 16)), pressed != 0));
        }
    } else if (command == "move") {
        double dx = 0;
        double dy = 0;
        if (words >> dx >> dy) {
            return session.call("NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy));
        }
    } else if (command == "button") {
        int code = 0;
        int pressed = 0;
        if (words >> code >> pressed) {
            return session.call("NotifyPointerButton", g_variant_new("(ib)", code, pressed != 0));
        }
    }
    return "not understood: " + line;
}

}  // namespace

int main() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "remote-desktop-tool: no session bus: %s\n", error->message);
        return 1;
    }
    GVariant* created = g_dbus_connection_call_sync(bus, kService, "/org/gnome/Mutter/RemoteDesktop",
                                                    kService, "CreateSession", nullptr, G_VARIANT_TYPE("(o)"),
                                                    G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!created) {
        std::fprintf(stderr, "remote-desktop-tool: CreateSession: %s\n", error->message);
        return 1;
    }
    const char* path = nullptr;
    g_variant_get(created, "(&o)", &path);
    const Session session{bus, path};
    g_variant_unref(created);
    if (std::string failed = session.call("Start", nullptr); !failed.empty()) {
        std::fprintf(stderr, "remote-desktop-tool: Start: %s\n", failed.c_str());
        return 1;
    }
    std::cout << "started" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        const std::string failed = run(session, line);
        std::cout << (failed.empty() ? "done" : "error " + failed) << std::endl;
    }
    session.call("Stop", nullptr);
    return 0;
}
