// The application: its start, single instance and links, main-thread dispatch and event delivery.
#include "platform/shell/gtk/gtk_app.hpp"

#include "platform/base/glib/main_loop.hpp"
#include "platform/webview/web_process_memory.hpp"

namespace tarvik::shell::gtk {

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

GtkApp::GtkApp(ShellConfig config, ShellHooks hooks, std::vector<std::unique_ptr<Plugin>> plugins)
    : config_(std::move(config)),
      hooks_(std::move(hooks)),
      plugins_(std::move(plugins)),
      launch_key_(random_launch_key()),
      main_thread_(std::this_thread::get_id()) {}

int GtkApp::run(int argc, char** argv) {
    application_ = gtk_application_new(config_.application_id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(
        application_, "activate",
        G_CALLBACK(+[](GApplication*, gpointer self) { static_cast<GtkApp*>(self)->on_activate(); }), this);
    g_signal_connect(application_, "open",
                     G_CALLBACK(+[](GApplication*, GFile** files, gint count, gchar*, gpointer self) {
                         static_cast<GtkApp*>(self)->on_open(files, count);
                     }),
                     this);
    add_quit_action();
    const bool quit_asked = take_quit_option(argc, argv);
    // Registering on the session bus decides whether this process is the running instance or a later start
    // that hands its launch over; failing that, nothing can run.
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
        kShellLog.error("error while running " + config_.application_name + ": " + error->message);
        g_error_free(error);
        return 101;
    }
    if (quit_asked) {
        return ask_running_instance_to_quit();
    }
    std::vector<char*> arguments = utf8_arguments(argc, argv);
    const int status =
        g_application_run(G_APPLICATION(application_), static_cast<int>(arguments.size()), arguments.data());
    loop_ended_ = true;
    return status;
}

std::shared_ptr<Window> GtkApp::window(std::string_view label) {
    return windows_.find(label);
}

void GtkApp::on_open_urls(std::function<void(std::span<const std::string>)> listener) {
    open_urls_listener_ = std::move(listener);
}

void GtkApp::quit() {
    // Fails only once the main loop has ended: nothing is left to quit.
    (void)run_on_main([this] { g_application_quit(G_APPLICATION(application_)); });
}

Result<void> GtkApp::run_on_main(std::function<void()> task) {
    if (is_main_thread()) {
        task();
        return {};
    }
    if (loop_ended_) {
        return std::unexpected("the main loop has ended");
    }
    platform::post_to_main_loop(std::move(task));
    return {};
}

bool GtkApp::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

Result<void> GtkApp::emit_to(std::string_view window_label, std::string_view event,
                             std::string_view payload_json) {
    if (auto known = windows_.require(window_label); !known) {
        return std::unexpected(known.error());
    }
    return run_on_main([this, label = std::string(window_label), event = std::string(event),
                        payload = std::string(payload_json)] {
        if (auto target = windows_.find(label)) {
            deliver_event(*target, event, payload);
        }
    });
}

Result<void> GtkApp::emit_all(std::string_view event, std::string_view payload_json) {
    return run_on_main([this, event = std::string(event), payload = std::string(payload_json)] {
        for (auto& target : windows_.all()) {
            deliver_event(*target, event, payload);
        }
    });
}

void GtkApp::forget_window(const std::string& label) {
    windows_.remove(label);
}

void GtkApp::add_quit_action() {
    GSimpleAction* action = g_simple_action_new("quit", nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer self) {
                         auto& app = *static_cast<GtkApp*>(self);
                         if (app.hooks_.quit_requested) {
                             app.hooks_.quit_requested(app);
                         } else {
                             app.quit();
                         }
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
    g_object_unref(action);
}

bool GtkApp::take_quit_option(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == kQuitOption) {
            for (int j = i; j < argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --argc;
            return true;
        }
    }
    return false;
}

int GtkApp::ask_running_instance_to_quit() {
    if (!g_application_get_is_remote(G_APPLICATION(application_))) {
        std::fprintf(stderr, "%s is not running\n", config_.application_name.c_str());
        return 0;
    }
    g_action_group_activate_action(G_ACTION_GROUP(application_), "quit", nullptr);
    GError* error = nullptr;
    if (!g_dbus_connection_flush_sync(g_application_get_dbus_connection(G_APPLICATION(application_)), nullptr,
                                      &error)) {
        std::fprintf(stderr, "could not ask %s to quit: %s\n", config_.application_name.c_str(),
                     error->message);
        g_error_free(error);
        return 1;
    }
    return 0;
}

void GtkApp::on_activate() {
    if (started_) {
        if (hooks_.second_instance) {
            hooks_.second_instance(*this);
        }
        return;
    }
    start();
}

void GtkApp::on_open(GFile** files, int count) {
    const bool later_start = started_;
    if (!started_) {
        start();
    }
    std::vector<std::string> urls;
    urls.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        urls.emplace_back(GString_(g_file_get_uri(files[i])).get());
    }
    if (later_start && hooks_.second_instance) {
        hooks_.second_instance(*this);
    }
    if (open_urls_listener_) {
        open_urls_listener_(urls);
    }
}

void GtkApp::start() {
    started_ = true;
    // Hidden windows must not let the application end; only a quit does.
    g_application_hold(G_APPLICATION(application_));
    set_up_web_context();
    for (auto& plugin : plugins_) {
        if (auto done = plugin->setup(*this); !done) {
            fatal("Failed to setup app: " + done.error());
        }
    }
    for (const WindowOptions& options : config_.windows) {
        if (auto made = create_window(options); !made) {
            fatal("Failed to setup app: " + made.error());
        }
    }
    if (hooks_.setup) {
        if (auto done = hooks_.setup(*this); !done) {
            fatal("Failed to setup app: " + done.error());
        }
    }
}

void GtkApp::fatal(const std::string& message) {
    kShellLog.error(message);
    std::exit(101);
}

void GtkApp::set_up_web_context() {
    // Without a GPU, the views that still composite (the transparent ones) paint their tiles on the CPU:
    // painted through Mesa's software GL they cost the web process about 80 MiB more. Set before any web
    // process starts, which takes it from this environment.
    if (!has_gpu_render_node()) {
        webview::set_for_web_processes("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
    }
    webview::pace_web_process_collections();
    webview::return_web_process_buffers();
    web_context_ = webkit_web_context_new();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, config_.asset_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config_.asset_scheme.c_str());
    webkit_web_context_register_uri_scheme(
        web_context_, config_.asset_scheme.c_str(),
        +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkApp*>(self)->serve(request); },
        this, nullptr);
    if (config_.allow_automation) {
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        g_signal_connect(web_context_, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                             static_cast<GtkApp*>(self)->on_automation_started(session);
                         }),
                         this);
    }
}

void GtkApp::on_automation_started(WebKitAutomationSession* session) {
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
                         if (app.config_.windows.empty()) {
                             return nullptr;
                         }
                         auto target = app.windows_.find(app.config_.windows.front().label);
                         return target ? target->view : nullptr;
                     }),
                     this);
}

}  // namespace tarvik::shell::gtk
