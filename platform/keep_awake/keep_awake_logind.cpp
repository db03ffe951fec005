#include "platform/keep_awake/keep_awake_logind.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace tarvik::platform {
namespace {

// logind answers at once when it runs; a short bound keeps a stuck bus from delaying a lecture's start.
constexpr int kInhibitTimeout_ms = 2000;

class InhibitorHold final : public AwakeHold {
  public:
    explicit InhibitorHold(int fd) : fd_(fd) {}
    ~InhibitorHold() override {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    InhibitorHold(const InhibitorHold&) = delete;
    InhibitorHold& operator=(const InhibitorHold&) = delete;

  private:
    int fd_;
};

int take_inhibitor_fd(const std::string& reason) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return -1;
    }
    GUnixFDList* out_fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        g_variant_new("(ssss)", "sleep:idle", "Tarvik", reason.c_str(), "block"), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, kInhibitTimeout_ms, nullptr, &out_fds, nullptr, &error);
    int fd = -1;
    if (reply != nullptr && out_fds != nullptr) {
        gint32 index = 0;
        g_variant_get(reply, "(h)", &index);
        fd = g_unix_fd_list_get(out_fds, index, nullptr);
    }
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    if (out_fds != nullptr) {
        g_object_unref(out_fds);
    }
    g_clear_error(&error);
    g_object_unref(bus);
    return fd;
}

class LogindKeepAwake final : public KeepAwake {
  public:
    std::unique_ptr<AwakeHold> hold(const std::string& reason) override {
        // Without logind (containers, other init systems) the lecture goes on without a hold.
        return std::make_unique<InhibitorHold>(take_inhibitor_fd(reason));
    }
};

}  // namespace

std::shared_ptr<KeepAwake> make_logind_keep_awake() {
    return std::make_shared<LogindKeepAwake>();
}

}  // namespace tarvik::platform
