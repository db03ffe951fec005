// The GTK backend's own classes, shared by its files: the application with its main-thread dispatch
// (gtk_app.cpp), the asset scheme (gtk_asset_scheme.cpp), windows (gtk_window.cpp) and the pages' commands
// (gtk_page_commands.cpp). Not for use outside platform/shell/gtk/.
#pragma once

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log/log.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/command_router.hpp"
#include "platform/shell/plugin.hpp"
#include "platform/shell/shell.hpp"
#include "platform/shell/shell_commands.hpp"
#include "platform/shell/window_registry.hpp"

namespace tarvik::shell::gtk {

inline constexpr const char* kMessageHandler = "tarvik";
inline constexpr platform::Log kShellLog("shell");

struct GFreeDeleter {
    void operator()(void* pointer) const { g_free(pointer); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

// gtk_app.cpp
std::vector<char*> utf8_arguments(int argc, char** argv);

// gtk_window.cpp
Monitor monitor_from_gdk(GdkMonitor* monitor);

// Whether WebKit can composite on a GPU: a DRM render node this process may open. Without one, WebKit
// composites and paints through Mesa's software GL, which costs the web process far more memory than painting
// on the CPU and draws no faster.
bool has_gpu_render_node();

// gtk_page_commands.cpp
std::string random_launch_key();
bool is_plain_identifier(std::string_view text);
enum class StringMemberFault { not_a_string = 1, not_unicode };
std::expected<std::string, StringMemberFault> string_property(JSCValue* message, const char* name);
std::expected<std::string, const char*> args_property_json(JSCValue* message);

class GtkApp;

// A press of a mouse button on a window's page, as a window drag needs it: root coordinates in logical pixels
// and the X server's time of the press.
struct PointerPress {
    guint button = 0;
    int x_root = 0;
    int y_root = 0;
    guint32 time = 0;
};

class GtkShellWindow final : public Window {
  public:
    GtkShellWindow(GtkApp& app, std::string label) : app_(app), label_(std::move(label)) {}

    const std::string& label() const override { return label_; }
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> focus() override;
    Result<bool> is_visible() override;
    Result<bool> is_minimized() override;
    Result<void> unminimize() override;
    Result<Point> position() override;
    Result<void> set_position(Point position) override;
    Result<Size> inner_size() override;
    Result<void> set_inner_size(Size size) override;
    Result<void> set_min_inner_size(std::optional<Size> size) override;
    Result<Size> outer_size() override;
    Result<void> set_outer_size(Size size) override;
    Result<bool> is_fullscreen() override;
    Result<void> leave_fullscreen() override;
    Result<bool> is_maximized() override;
    Result<void> maximize() override;
    Result<void> unmaximize() override;
    Result<void> set_always_on_top(bool on) override;
    Result<void> set_decorations(bool on) override;
    Result<void> set_title(std::string title) override;
    Result<void> set_opacity(double opacity) override;
    Result<Monitor> current_monitor() override;
    Result<void> start_dragging() override;
    Result<void> destroy() override;

    // Main thread only; null once the window is destroyed.
    GtkWindow* gtk_window = nullptr;
    WebKitWebView* view = nullptr;
    // Main thread only: the last press on the web view while its button is held.
    std::optional<PointerPress> held_press;

  private:
    // Runs `operation` on the main thread with the live GTK window and waits for its result.
    template <class T, class F>
    Result<T> on_window(F operation);

    // A minimum above the window's present size would make the window manager grow the window to it at
    // once, racing a size asked for in the same turn (GTK then asks again for the size the manager chose).
    // So the minimum holds only as far as the window is already large, and rises as the window grows.
    void hint_min_size(GtkWindow* window, Size present);

    // Calls on_configured for each size and position the window manager gives the window.
    void follow_configures(GtkWindow* window);
    // `by_server`: the X server's own notice, not one the window manager sent.
    void on_configured(GtkWindow* window, Size present, bool by_server);
    // Asks for a new inner size at once, a move after it waiting until the window manager has resized.
    void resize_now(GtkWindow* window, Size size);
    // Changes held while the window manager has yet to answer one go out once it has (or after a bound).
    void await_answer(GtkWindow* window);
    void answered(GtkWindow* window);
    void decorate(GtkWindow* window);

    // What the window manager's frame adds around the window: as published while the window shows, and while
    // it is hidden the last frame seen on it (none when it has no decorations).
    Size frame_of(GtkWindow* window);

    GtkApp& app_;
    std::string label_;
    // Main thread only.
    Size known_frame_{};
    // Where the hidden window's frame goes when it shows again; a window manager would place it anew.
    std::optional<Point> hidden_at_;
    std::optional<Size> wanted_min_;
    std::optional<Size> hinted_min_;
    bool follows_configures_ = false;
    // While the window manager has yet to answer a resize: the size asked for, and where a move asked for
    // meanwhile goes once the window has that size. mutter drops or misplaces a move that reaches it during a
    // resize.
    std::optional<Size> resizing_to_;
    std::optional<Point> move_after_resize_;
    // The same for decorations: a change the manager has yet to answer, and the state wanted after it.
    bool decorating_ = false;
    bool reframed_ = false;          // the manager has changed the window's frame since the change
    bool follows_reframes_ = false;  // the manager reframes on decoration changes (mutter)
    std::optional<bool> decorations_wanted_;
    std::optional<Size> keep_inner_;  // the size a decoration change keeps, unless a resize comes meanwhile
    guint answer_bound_ = 0;
};

class GtkApp final : public App {
  public:
    GtkApp(ShellConfig config, ShellHooks hooks, std::vector<std::unique_ptr<Plugin>> plugins);

    // Registers on the session bus and runs the main loop until the application quits; a start with --quit
    // asks the running instance to quit instead.
    int run(int argc, char** argv);

    // App
    std::shared_ptr<Window> window(std::string_view label) override;
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;
    std::vector<Monitor> monitors() override;
    void on_open_urls(std::function<void(std::span<const std::string>)> listener) override;
    void quit() override;

    // MainThread
    Result<void> run_on_main(std::function<void()> task) override;
    bool is_main_thread() const override;

    // EventEmitter
    Result<void> emit_to(std::string_view window_label, std::string_view event,
                         std::string_view payload_json) override;
    Result<void> emit_all(std::string_view event, std::string_view payload_json) override;

    void forget_window(const std::string& label);

  private:
    static constexpr std::string_view kQuitOption = "--quit";

    // "app.quit": the hook decides (a lecture may need to stop first); without one the loop ends.
    void add_quit_action();

    // Removes --quit from the arguments; true when it was there.
    static bool take_quit_option(int& argc, char** argv);

    // A start with --quit: the running instance's "quit" action, sent before this process ends.
    int ask_running_instance_to_quit();

    void on_activate();
    void on_open(GFile** files, int count);
    void start();
    [[noreturn]] static void fatal(const std::string& message);
    void set_up_web_context();
    void on_automation_started(WebKitAutomationSession* session);

    // The asset scheme (gtk_asset_scheme.cpp): whether a URI belongs to the program's own origin
    // ("<scheme>://localhost/"), and the answer to one request of the scheme.
    bool is_asset_origin(const char* uri) const;

    void serve(WebKitURISchemeRequest* request);

    // Pages (gtk_page_commands.cpp): the first script of every page (its launch key, window label and the
    // guarded post), events to the pages that listen, and the IPC messages they send.
    std::string bootstrap_script(const std::string& label) const;
    void deliver_event(GtkShellWindow& target, const std::string& event, const std::string& payload);

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer data);
    static gboolean remember_press(GtkWidget*, GdkEventButton* event, gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data);

    void handle_message(GtkShellWindow& source, JSCValue* message, WebKitScriptMessageReply* reply);

    friend class GtkShellWindow;

    ShellConfig config_;
    ShellHooks hooks_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    const std::string launch_key_;
    const std::thread::id main_thread_;
    std::atomic<bool> loop_ended_ = false;
    bool started_ = false;  // main thread only
    GtkApplication* application_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    std::function<void(std::span<const std::string>)> open_urls_listener_;
    EventListeners listeners_;  // main thread only
    CommandRouter router_{*this, hooks_, plugins_, listeners_, config_.version};
    WindowRegistry<GtkShellWindow> windows_;
};

// Per-window data the GTK signal handlers need.
struct WindowBinding {
    GtkApp* app;
    std::shared_ptr<GtkShellWindow> window;
};

}  // namespace tarvik::shell::gtk
