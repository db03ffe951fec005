#include "platform/shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/shell/command_router.hpp"
#include "platform/shell/shell_commands.hpp"
#include "platform/shell/url.hpp"

namespace tarvik::shell {
namespace {

constexpr const char* kMessageHandler = "tarvik";

// Calls the page's event function with the event name and the payload as arguments; the payload travels as
// JSON text and is parsed in the page, so no native text ever becomes script source.
constexpr const char* kEventCall =
    "if (typeof window.__tarvik_event === 'function') window.__tarvik_event(name, JSON.parse(payload));";

// WebKit leaves a message it cannot copy out of the page undelivered and its promise unsettled (a function
// member, nesting too deep to copy); the page's post first tries the same copy and rejects when that fails.
constexpr const char* kPostGuard = R"((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tarvik;
  if (!handler) return;
  const prototype = Object.getPrototypeOf(handler);
  const post = prototype.postMessage;
  Object.defineProperty(prototype, 'postMessage', {configurable: false, writable: false, value: function (message) {
    try {
      structuredClone(message);
    } catch (failure) {
      return Promise.reject(new Error('an IPC message that cannot be copied to the program: ' +
        (failure instanceof Error ? failure.message : String(failure))));
    }
    return post.call(this, message);
  }});
})();)";

std::string random_launch_key() {
    unsigned char bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0)
            filled += static_cast<size_t>(got);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes) {
        key += hex[byte >> 4];
        key += hex[byte & 15];
    }
    return key;
}

// Window labels and launch keys go into the bootstrap script, so they must be plain identifiers.
bool is_plain_identifier(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        if (!g_ascii_isalnum(c) && c != '_' && c != '-')
            return false;
    }
    return true;
}

struct GFreeDeleter {
    void operator()(void* pointer) const { g_free(pointer); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

// A string member of a page's message, whole: embedded NUL characters are kept so that callers can refuse
// them.
std::optional<std::string> string_property(JSCValue* message, const char* name) {
    JSCValue* value = jsc_value_object_get_property(message, name);
    std::optional<std::string> text;
    if (jsc_value_is_string(value)) {
        if (GBytes* bytes = jsc_value_to_string_as_bytes(value)) {
            gsize length = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
            text.emplace(data == nullptr ? "" : data, length);
            g_bytes_unref(bytes);
        }
    }
    g_object_unref(value);
    return text;
}

// The `args` member of a page's message as JSON text ("{}" when absent). A value JSON cannot write (one that
// refers to itself, a BigInt, a throwing toJSON) is refused; the exception it raised is cleared.
std::expected<std::string, const char*> args_property_json(JSCValue* message) {
    JSCValue* args = jsc_value_object_get_property(message, "args");
    std::expected<std::string, const char*> json = "{}";
    const bool absent = jsc_value_is_undefined(args) || jsc_value_is_null(args);
    const bool object =
        jsc_value_is_object(args) && !jsc_value_is_array(args) && !jsc_value_is_function(args);
    if (object) {
        GString_ written(jsc_value_to_json(args, 0));
        if (written) {
            json = written.get();
        } else {
            jsc_context_clear_exception(jsc_value_get_context(args));
            json = std::unexpected("the arguments of an IPC command cannot be written as JSON");
        }
    } else if (!absent) {
        json = std::unexpected("the arguments of an IPC command are an object");
    }
    g_object_unref(args);
    return json;
}

// The arguments that are UTF-8 text. Links reach the running instance over D-Bus, which carries only UTF-8,
// so any other argument is refused here, on its own and with a message, before GLib would drop it.
std::vector<char*> utf8_arguments(int argc, char** argv) {
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || g_utf8_validate(argv[i], -1, nullptr)) {
            kept.push_back(argv[i]);
        } else {
            GString_ shown(g_strescape(argv[i], nullptr));
            std::fprintf(stderr, "ignored an argument that is not UTF-8 text: \"%s\"\n", shown.get());
        }
    }
    return kept;
}

class GtkApp;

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
    Result<void> unmaximize() override;
    Result<void> set_always_on_top(bool on) override;
    Result<void> set_decorations(bool on) override;
    Result<void> set_title(std::string title) override;
    Result<void> set_opacity(double opacity) override;
    Result<Monitor> current_monitor() override;
    Result<void> destroy() override;

    // Main thread only; null once the window is destroyed.
    GtkWindow* gtk_window = nullptr;
    WebKitWebView* view = nullptr;

  private:
    // Runs `operation` on the main thread with the live GTK window and waits for its result.
    template <class T, class F>
    Result<T> on_window(F operation);

    // A minimum above the window's present size would make the window manager grow the window to it at
    // once, racing a size asked for in the same turn (GTK then asks again for the size the manager chose).
    // So the minimum holds only as far as the window is already large, and rises as the window grows.
    void hint_min_size(GtkWindow* window, Size present);

    GtkApp& app_;
    std::string label_;
    // Main thread only.
    std::optional<Size> wanted_min_;
    std::optional<Size> hinted_min_;
    bool follows_configures_ = false;
};

Monitor monitor_from_gdk(GdkMonitor* monitor) {
    GdkRectangle geometry;
    GdkRectangle work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    const char* model = gdk_monitor_get_model(monitor);
    return Monitor{model ? model : "", Rect{{geometry.x, geometry.y}, {geometry.width, geometry.height}},
                   Rect{{work_area.x, work_area.y}, {work_area.width, work_area.height}},
                   gdk_monitor_get_scale_factor(monitor)};
}

class GtkApp final : public App {
  public:
    GtkApp(ShellConfig config, ShellHooks hooks, std::vector<std::unique_ptr<Plugin>> plugins)
        : config_(std::move(config)),
          hooks_(std::move(hooks)),
          plugins_(std::move(plugins)),
          launch_key_(random_launch_key()),
          main_thread_(std::this_thread::get_id()) {}

    int run(int argc, char** argv) {
        application_ = gtk_application_new(config_.application_id.c_str(), G_APPLICATION_HANDLES_OPEN);
        g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                             static_cast<GtkApp*>(self)->on_activate();
                         }),
                         this);
        g_signal_connect(application_, "open",
                         G_CALLBACK(+[](GApplication*, GFile** files, gint count, gchar*, gpointer self) {
                             static_cast<GtkApp*>(self)->on_open(files, count);
                         }),
                         this);
        // Registering on the session bus decides whether this process is the running instance or a later
        // start that hands its launch over; failing that, nothing can run.
        GError* error = nullptr;
        if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
            std::fprintf(stderr, "error while running %s: %s\n", config_.application_name.c_str(),
                         error->message);
            g_error_free(error);
            return 101;
        }
        std::vector<char*> arguments = utf8_arguments(argc, argv);
        const int status = g_application_run(G_APPLICATION(application_), static_cast<int>(arguments.size()),
                                             arguments.data());
        loop_ended_ = true;
        return status;
    }

    // App
    std::shared_ptr<Window> window(std::string_view label) override {
        std::lock_guard lock(windows_mutex_);
        auto found = windows_.find(label);
        return found == windows_.end() ? nullptr : found->second;
    }

    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;

    std::vector<Monitor> monitors() override {
        std::vector<Monitor> result;
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        if (primary != nullptr)
            result.push_back(monitor_from_gdk(primary));
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            if (monitor != primary)
                result.push_back(monitor_from_gdk(monitor));
        }
        return result;
    }

    void on_open_urls(std::function<void(std::span<const std::string>)> listener) override {
        open_urls_listener_ = std::move(listener);
    }

    void quit() override {
        (void)run_on_main([this] { g_application_quit(G_APPLICATION(application_)); });
    }

    // MainThread
    Result<void> run_on_main(std::function<void()> task) override {
        if (is_main_thread()) {
            task();
            return {};
        }
        if (loop_ended_)
            return std::unexpected("the main loop has ended");
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(task)),
            +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        return {};
    }

    bool is_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

    // EventEmitter
    Result<void> emit_to(std::string_view window_label, std::string_view event,
                         std::string_view payload_json) override {
        if (!window(window_label))
            return std::unexpected("no window labelled " + std::string(window_label));
        return run_on_main([this, label = std::string(window_label), event = std::string(event),
                            payload = std::string(payload_json)] {
            std::shared_ptr<Window> target = window(label);
            if (target)
                deliver_event(static_cast<GtkShellWindow&>(*target), event, payload);
        });
    }

    Result<void> emit_all(std::string_view event, std::string_view payload_json) override {
        return run_on_main([this, event = std::string(event), payload = std::string(payload_json)] {
            std::vector<std::shared_ptr<GtkShellWindow>> targets;
            {
                std::lock_guard lock(windows_mutex_);
                for (auto& [label, target] : windows_)
                    targets.push_back(target);
            }
            for (auto& target : targets)
                deliver_event(*target, event, payload);
        });
    }

    // Blocks the calling thread until `operation` ran on the main thread.
    template <class T, class F>
    Result<T> call_on_main(F operation) {
        if (is_main_thread())
            return operation();
        auto promise = std::make_shared<std::promise<Result<T>>>();
        auto result = promise->get_future();
        auto posted = run_on_main(
            [promise, operation = std::move(operation)]() mutable { promise->set_value(operation()); });
        if (!posted)
            return std::unexpected(posted.error());
        try {
            return result.get();
        } catch (const std::future_error&) {
            return std::unexpected("the main loop has ended");
        }
    }

    void forget_window(const std::string& label) {
        std::lock_guard lock(windows_mutex_);
        windows_.erase(label);
    }

  private:
    void on_activate() {
        if (started_) {
            if (hooks_.second_instance)
                hooks_.second_instance(*this);
            return;
        }
        start();
    }

    void on_open(GFile** files, int count) {
        const bool later_start = started_;
        if (!started_)
            start();
        std::vector<std::string> urls;
        urls.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            urls.emplace_back(GString_(g_file_get_uri(files[i])).get());
        if (later_start && hooks_.second_instance)
            hooks_.second_instance(*this);
        if (open_urls_listener_)
            open_urls_listener_(urls);
    }

    void start() {
        started_ = true;
        // Hidden windows must not let the application end; only a quit does.
        g_application_hold(G_APPLICATION(application_));
        set_up_web_context();
        for (auto& plugin : plugins_) {
            if (auto done = plugin->setup(*this); !done)
                fatal("Failed to setup app: " + done.error());
        }
        for (const WindowOptions& options : config_.windows) {
            if (auto made = create_window(options); !made)
                fatal("Failed to setup app: " + made.error());
        }
        if (hooks_.setup) {
            if (auto done = hooks_.setup(*this); !done)
                fatal("Failed to setup app: " + done.error());
        }
    }

    [[noreturn]] static void fatal(const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::exit(101);
    }

    void set_up_web_context() {
        web_context_ = webkit_web_context_new();
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
        webkit_security_manager_register_uri_scheme_as_secure(security, config_.asset_scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config_.asset_scheme.c_str());
        webkit_web_context_register_uri_scheme(
            web_context_, config_.asset_scheme.c_str(),
            +[](WebKitURISchemeRequest* request, gpointer self) {
                static_cast<GtkApp*>(self)->serve(request);
            },
            this, nullptr);
        if (config_.allow_automation) {
            webkit_web_context_set_automation_allowed(web_context_, TRUE);
            g_signal_connect(
                web_context_, "automation-started",
                G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                    static_cast<GtkApp*>(self)->on_automation_started(session);
                }),
                this);
        }
    }

    void on_automation_started(WebKitAutomationSession* session) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, config_.application_name.c_str());
        unsigned major = 0, minor = 0, micro = 0;
        std::sscanf(config_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
        webkit_application_info_set_version(info, major, minor, micro);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                             auto& app = *static_cast<GtkApp*>(self);
                             if (app.config_.windows.empty())
                                 return nullptr;
                             auto target = app.window(app.config_.windows.front().label);
                             return target ? static_cast<GtkShellWindow&>(*target).view : nullptr;
                         }),
                         this);
    }

    bool is_asset_origin(const char* uri) const {
        if (uri == nullptr)
            return false;
        auto parsed = parse_url(uri);
        return parsed && parsed->scheme == config_.asset_scheme && parsed->host == "localhost";
    }

    void serve(WebKitURISchemeRequest* request) {
        auto fail = [request](const char* message) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
        };
        if (!is_asset_origin(webkit_uri_scheme_request_get_uri(request)))
            return fail("no such asset host");
        auto served = serve_asset(*config_.assets, webkit_uri_scheme_request_get_path(request));
        if (!served)
            return fail("no such asset");
        const gsize length = served->bytes.size();
        GBytes* bytes = g_bytes_new(served->bytes.data(), length);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
        webkit_uri_scheme_response_set_content_type(response, served->mime_type.c_str());
        webkit_uri_scheme_response_set_status(response, 200, nullptr);
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        if (served->mime_type == "text/html") {
            soup_message_headers_append(headers, "Content-Security-Policy",
                                        config_.content_security_policy.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    std::string bootstrap_script(const std::string& label) const {
        return "Object.defineProperty(window, '__TARVIK__', {value: Object.freeze({key: '" + launch_key_ +
               "', label: '" + label + "'}), writable: false, configurable: false});" + kPostGuard;
    }

    // A page receives only the events it listens to.
    void deliver_event(GtkShellWindow& target, const std::string& event, const std::string& payload) {
        if (target.view == nullptr || !listeners_.listens(target.label(), event))
            return;
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(event.c_str()));
        g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
        webkit_web_view_call_async_javascript_function(target.view, kEventCall, -1,
                                                       g_variant_builder_end(&arguments), nullptr, nullptr,
                                                       nullptr, nullptr, nullptr);
    }

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer data);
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
    CommandRouter router_{*this, hooks_, plugins_, listeners_};
    std::mutex windows_mutex_;  // guards windows_ only; never held while calling out
    std::map<std::string, std::shared_ptr<GtkShellWindow>, std::less<>> windows_;
};

// Per-window data the GTK signal handlers need.
struct WindowBinding {
    GtkApp* app;
    std::shared_ptr<GtkShellWindow> window;
};

Result<std::shared_ptr<Window>> GtkApp::create_window(const WindowOptions& options) {
    if (!is_plain_identifier(options.label))
        return std::unexpected("not a window label: " + options.label);
    if (window(options.label))
        return std::unexpected("a window labelled " + options.label + " exists");
    auto shell_window = std::make_shared<GtkShellWindow>(*this, options.label);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::vector<std::string> scripts{bootstrap_script(options.label)};
    for (const auto& plugin : plugins_) {
        for (std::string& script : plugin->page_scripts())
            scripts.push_back(std::move(script));
    }
    scripts.insert(scripts.end(), options.init_scripts.begin(), options.init_scripts.end());
    // Only pages of the asset origin get the launch key and the program's scripts.
    const std::string own_pages = config_.asset_scheme + "://localhost/*";
    const char* const allow_list[] = {own_pages.c_str(), nullptr};
    for (const std::string& source : scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);

    const bool first_configured = !config_.windows.empty() && config_.windows.front().label == options.label;
    const bool automated = config_.allow_automation && first_configured;
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                              "user-content-manager", content, "is-controlled-by-automation",
                                              automated, nullptr));
    g_object_unref(content);

    GtkWidget* gtk_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(gtk_window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(gtk_window), options.inner_size.width, options.inner_size.height);
    gtk_window_set_resizable(GTK_WINDOW(gtk_window), options.resizable);
    gtk_window_set_decorated(GTK_WINDOW(gtk_window), options.decorations);
    gtk_window_set_keep_above(GTK_WINDOW(gtk_window), options.always_on_top);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(gtk_window), options.skip_taskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(gtk_window), options.focusable);
    gtk_window_set_focus_on_map(GTK_WINDOW(gtk_window), options.focusable);
    if (options.visible_on_all_workspaces)
        gtk_window_stick(GTK_WINDOW(gtk_window));
    if (options.position)
        gtk_window_move(GTK_WINDOW(gtk_window), options.position->x, options.position->y);
    if (options.min_inner_size) {
        GdkGeometry hints{};
        hints.min_width = options.min_inner_size->width;
        hints.min_height = options.min_inner_size->height;
        gtk_window_set_geometry_hints(GTK_WINDOW(gtk_window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (options.transparent) {
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(gtk_window))) {
            gtk_widget_set_visual(gtk_window, rgba);
        }
        gtk_widget_set_app_paintable(gtk_window, TRUE);
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    if (config_.icon_rgba.size() ==
        static_cast<size_t>(config_.icon_size.width) * static_cast<size_t>(config_.icon_size.height) * 4) {
        GdkPixbuf* icon = gdk_pixbuf_new_from_data(config_.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   config_.icon_size.width, config_.icon_size.height,
                                                   config_.icon_size.width * 4, nullptr, nullptr);
        gtk_window_set_icon(GTK_WINDOW(gtk_window), icon);
        g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    gtk_application_add_window(application_, GTK_WINDOW(gtk_window));

    shell_window->gtk_window = GTK_WINDOW(gtk_window);
    shell_window->view = view;
    auto* binding = new WindowBinding{this, shell_window};
    g_signal_connect_data(
        gtk_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
            auto* bound = static_cast<WindowBinding*>(data);
            bound->window->gtk_window = nullptr;
            bound->window->view = nullptr;
            bound->app->listeners_.forget(bound->window->label());
            bound->app->forget_window(bound->window->label());
        }),
        binding, +[](gpointer data, GClosure*) { delete static_cast<WindowBinding*>(data); },
        G_CONNECT_DEFAULT);
    g_signal_connect(gtk_window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         auto* bound = static_cast<WindowBinding*>(data);
                         WindowEvent event{WindowEvent::Kind::close_requested};
                         if (bound->app->hooks_.window_event)
                             bound->app->hooks_.window_event(*bound->window, event);
                         return event.close_prevented;
                     }),
                     binding);
    g_signal_connect(content, "script-message-with-reply-received::tarvik", G_CALLBACK(on_script_message),
                     binding);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), binding);
    // A crashed page would leave the window blank for good; load it again.
    g_signal_connect(
        view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView* crashed, WebKitWebProcessTerminationReason reason, gpointer) {
            if (reason == WEBKIT_WEB_PROCESS_CRASHED)
                webkit_web_view_reload(crashed);
        }),
        nullptr);
    // A new document starts without listeners.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent load, gpointer data) {
                         auto* bound = static_cast<WindowBinding*>(data);
                         if (load == WEBKIT_LOAD_COMMITTED)
                             bound->app->listeners_.forget(bound->window->label());
                     }),
                     binding);
    // No page opens windows of its own: links meant for a new window go to the link opener from the page.
    g_signal_connect(
        view, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
        nullptr);

    {
        std::lock_guard lock(windows_mutex_);
        windows_.emplace(options.label, shell_window);
    }
    const std::string page = config_.asset_scheme + "://localhost/" + options.page;
    webkit_web_view_load_uri(view, page.c_str());
    if (config_.report_first_load && first_configured) {
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent load, gpointer) {
                             if (load == WEBKIT_LOAD_FINISHED) {
                                 std::printf("tarvik: main page loaded\n");
                                 std::fflush(stdout);
                             }
                         }),
                         nullptr);
    }
    if (options.visible)
        gtk_widget_show(gtk_window);
    return shell_window;
}

gboolean GtkApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* bound = static_cast<WindowBinding*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto parsed = parse_url(uri ? uri : "");
    bool allowed = parsed.has_value() && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
    for (const auto& plugin : bound->app->plugins_) {
        if (!allowed)
            break;
        allowed = plugin->allow_navigation(bound->window->label(), *parsed);
    }
    if (allowed) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

gboolean GtkApp::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer data) {
    auto* bound = static_cast<WindowBinding*>(data);
    bound->app->handle_message(*bound->window, message, reply);
    return TRUE;
}

void GtkApp::handle_message(GtkShellWindow& source, JSCValue* message, WebKitScriptMessageReply* reply) {
    auto refuse = [reply](const char* text) {
        webkit_script_message_reply_return_error_message(reply, text);
    };
    const bool local_origin = source.view != nullptr && is_asset_origin(webkit_web_view_get_uri(source.view));
    if (!local_origin) {
        return refuse("IPC is open only to the program's own pages");
    }
    if (!jsc_value_is_object(message))
        return refuse("an IPC message is an object {cmd, args, key}");
    auto key = string_property(message, "key");
    if (!key || *key != launch_key_)
        return refuse("IPC key refused");
    auto command = string_property(message, "cmd");
    if (!command)
        return refuse("an IPC message names its command in cmd");
    if (command->find('\0') != std::string::npos)
        return refuse("an IPC command name holds no NUL character");
    auto args_json = args_property_json(message);
    if (!args_json)
        return refuse(args_json.error());

    JSCContext* context = jsc_value_get_context(message);
    g_object_ref(context);
    webkit_script_message_reply_ref(reply);
    Resolver resolver([this, context, reply](Answer answer) {
        (void)run_on_main([context, reply, answer = std::move(answer)] {
            if (const auto* resolved = std::get_if<Resolved>(&answer)) {
                JSCValue* value = jsc_value_new_from_json(context, resolved->json.c_str());
                if (value != nullptr) {
                    webkit_script_message_reply_return_value(reply, value);
                    g_object_unref(value);
                } else {
                    webkit_script_message_reply_return_error_message(reply,
                                                                     "the command's answer is not JSON");
                }
            } else {
                webkit_script_message_reply_return_error_message(reply,
                                                                 std::get<Rejected>(answer).text.c_str());
            }
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    });
    router_.route(Invoke{std::move(*command), std::move(*args_json), source.label(), std::move(resolver),
                         local_origin});
}

template <class T, class F>
Result<T> GtkShellWindow::on_window(F operation) {
    return app_.call_on_main<T>([this, operation = std::move(operation)]() -> Result<T> {
        if (gtk_window == nullptr)
            return std::unexpected("the window is gone");
        return operation(gtk_window);
    });
}

Result<void> GtkShellWindow::show() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_widget_show(GTK_WIDGET(window));
        return {};
    });
}

Result<void> GtkShellWindow::hide() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_widget_hide(GTK_WIDGET(window));
        return {};
    });
}

Result<void> GtkShellWindow::focus() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_window_present_with_time(window, GDK_CURRENT_TIME);
        return {};
    });
}

Result<bool> GtkShellWindow::is_visible() {
    return on_window<bool>(
        [](GtkWindow* window) -> Result<bool> { return gtk_widget_get_visible(GTK_WIDGET(window)); });
}

Result<bool> GtkShellWindow::is_minimized() {
    return on_window<bool>([](GtkWindow* window) -> Result<bool> {
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
        return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    });
}

Result<void> GtkShellWindow::unminimize() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_window_deiconify(window);
        return {};
    });
}

Result<Point> GtkShellWindow::position() {
    return on_window<Point>([](GtkWindow* window) -> Result<Point> {
        Point point;
        gtk_window_get_position(window, &point.x, &point.y);
        return point;
    });
}

Result<void> GtkShellWindow::set_position(Point position) {
    return on_window<void>([position](GtkWindow* window) -> Result<void> {
        gtk_window_move(window, position.x, position.y);
        return {};
    });
}

Result<Size> GtkShellWindow::inner_size() {
    return on_window<Size>([](GtkWindow* window) -> Result<Size> {
        Size size;
        gtk_window_get_size(window, &size.width, &size.height);
        return size;
    });
}

Result<void> GtkShellWindow::set_inner_size(Size size) {
    return on_window<void>([size](GtkWindow* window) -> Result<void> {
        gtk_window_resize(window, size.width, size.height);
        return {};
    });
}

// What the window manager's frame adds around the window's own surface (nothing before it is mapped).
Size frame_decorations(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window)))
        return {0, 0};
    GdkRectangle frame;
    gdk_window_get_frame_extents(surface, &frame);
    return {frame.width - gdk_window_get_width(surface), frame.height - gdk_window_get_height(surface)};
}

bool has_state(GtkWindow* window, GdkWindowState state) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    return surface != nullptr && (gdk_window_get_state(surface) & state) != 0;
}

Result<Size> GtkShellWindow::outer_size() {
    return on_window<Size>([](GtkWindow* window) -> Result<Size> {
        Size size;
        gtk_window_get_size(window, &size.width, &size.height);
        const Size frame = frame_decorations(window);
        return Size{size.width + frame.width, size.height + frame.height};
    });
}

Result<void> GtkShellWindow::set_outer_size(Size size) {
    return on_window<void>([size](GtkWindow* window) -> Result<void> {
        const Size frame = frame_decorations(window);
        gtk_window_resize(window, std::max(size.width - frame.width, 1),
                          std::max(size.height - frame.height, 1));
        return {};
    });
}

Result<bool> GtkShellWindow::is_fullscreen() {
    return on_window<bool>(
        [](GtkWindow* window) -> Result<bool> { return has_state(window, GDK_WINDOW_STATE_FULLSCREEN); });
}

Result<void> GtkShellWindow::leave_fullscreen() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_window_unfullscreen(window);
        return {};
    });
}

Result<bool> GtkShellWindow::is_maximized() {
    return on_window<bool>(
        [](GtkWindow* window) -> Result<bool> { return gtk_window_is_maximized(window) != FALSE; });
}

Result<void> GtkShellWindow::unmaximize() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_window_unmaximize(window);
        return {};
    });
}

void GtkShellWindow::hint_min_size(GtkWindow* window, Size present) {
    std::optional<Size> hint = wanted_min_;
    if (hint && gtk_widget_get_mapped(GTK_WIDGET(window))) {
        hint = Size{std::min(hint->width, present.width), std::min(hint->height, present.height)};
    }
    if (hint == hinted_min_)
        return;
    hinted_min_ = hint;
    GdkGeometry hints{};
    if (hint) {
        hints.min_width = hint->width;
        hints.min_height = hint->height;
    }
    gtk_window_set_geometry_hints(window, nullptr, &hints, hint ? GDK_HINT_MIN_SIZE : GdkWindowHints{});
}

Result<void> GtkShellWindow::set_min_inner_size(std::optional<Size> size) {
    return on_window<void>([this, size](GtkWindow* window) -> Result<void> {
        wanted_min_ = size;
        if (!follows_configures_) {
            follows_configures_ = true;
            g_signal_connect(window, "configure-event",
                             G_CALLBACK(+[](GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
                                 static_cast<GtkShellWindow*>(self)->hint_min_size(
                                     GTK_WINDOW(widget), Size{event->width, event->height});
                                 return FALSE;
                             }),
                             this);
        }
        Size present;
        gtk_window_get_size(window, &present.width, &present.height);
        hint_min_size(window, present);
        return {};
    });
}

Result<void> GtkShellWindow::set_always_on_top(bool on) {
    return on_window<void>([on](GtkWindow* window) -> Result<void> {
        gtk_window_set_keep_above(window, on);
        return {};
    });
}

Result<void> GtkShellWindow::set_decorations(bool on) {
    return on_window<void>([on](GtkWindow* window) -> Result<void> {
        gtk_window_set_decorated(window, on);
        return {};
    });
}

Result<void> GtkShellWindow::set_title(std::string title) {
    return on_window<void>([title = std::move(title)](GtkWindow* window) -> Result<void> {
        gtk_window_set_title(window, title.c_str());
        return {};
    });
}

Result<void> GtkShellWindow::set_opacity(double opacity) {
    return on_window<void>([opacity](GtkWindow* window) -> Result<void> {
        gtk_widget_set_opacity(GTK_WIDGET(window), opacity);
        return {};
    });
}

Result<Monitor> GtkShellWindow::current_monitor() {
    return on_window<Monitor>([](GtkWindow* window) -> Result<Monitor> {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
        GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface)
                                                 : gdk_display_get_primary_monitor(display);
        if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (monitor == nullptr)
            return std::unexpected("no screen");
        return monitor_from_gdk(monitor);
    });
}

Result<void> GtkShellWindow::destroy() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_widget_destroy(GTK_WIDGET(window));
        return {};
    });
}

}  // namespace

GtkWindow* native_window(Window& window) {
    return static_cast<GtkShellWindow&>(window).gtk_window;
}

WebKitWebView* native_web_view(Window& window) {
    return static_cast<GtkShellWindow&>(window).view;
}

int run_gtk_shell(ShellConfig config, ShellHooks hooks, std::vector<std::unique_ptr<Plugin>> plugins,
                  int argc, char** argv) {
    // Lives until the process ends: hooks and late main-thread tasks may still hold references to it.
    auto* app = new GtkApp(std::move(config), std::move(hooks), std::move(plugins));
    return app->run(argc, argv);
}

}  // namespace tarvik::shell
