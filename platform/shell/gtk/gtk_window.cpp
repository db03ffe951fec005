// Windows: each a GTK window holding one web view, made and driven on the main thread.
#include "platform/shell/gtk/gtk_app.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include <gdk/gdkx.h>
#include <unistd.h>

#include "platform/base/url/url.hpp"
#include "platform/log/log.hpp"

namespace tarvik::shell::gtk {

bool has_gpu_render_node() {
    static const bool found = [] {
        GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
        if (dri == nullptr) {
            return false;
        }
        bool any = false;
        while (const char* name = g_dir_read_name(dri)) {
            const std::string path = std::string("/dev/dri/") + name;
            if (g_str_has_prefix(name, "renderD") && access(path.c_str(), R_OK | W_OK) == 0) {
                any = true;
                break;
            }
        }
        g_dir_close(dri);
        return any;
    }();
    return found;
}

namespace {
constexpr platform::Log log("shell");
}  // namespace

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

std::vector<Monitor> GtkApp::monitors() {
    std::vector<Monitor> result;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (primary != nullptr) {
        result.push_back(monitor_from_gdk(primary));
    }
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor != primary) {
            result.push_back(monitor_from_gdk(monitor));
        }
    }
    return result;
}

Result<std::shared_ptr<Window>> GtkApp::create_window(const WindowOptions& options) {
    if (!is_plain_identifier(options.label)) {
        return std::unexpected("not a window label: " + options.label);
    }
    if (window(options.label)) {
        return std::unexpected("a window labelled " + options.label + " exists");
    }
    auto shell_window = std::make_shared<GtkShellWindow>(*this, options.label);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::vector<std::string> scripts{bootstrap_script(options.label)};
    for (const auto& plugin : plugins_) {
        for (std::string& script : plugin->page_scripts()) {
            scripts.push_back(std::move(script));
        }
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

    // Every window of a test build under automation, so that WebDriver can reach the panels' pages too.
    const bool automated = config_.allow_automation;
    WebKitWebView* related = nullptr;
    if (auto shared = window(options.shares_process_with)) {
        related = static_cast<GtkShellWindow&>(*shared).view;
    }
    // Without a GPU render node an opaque page paints on the CPU. A transparent one keeps compositing:
    // painted on the CPU, WebKit never clears what it drew before, so shadows and shrinking shapes pile up.
    // The policy goes in at construction: changed on a view that shares a web process, it kills that process.
    WebKitSettings* settings = webkit_settings_new();
    if (!options.transparent && !has_gpu_render_node()) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // A related view takes its web context and automation from the view it shares a process with.
    auto* view = related != nullptr
                     ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                                    settings, "user-content-manager", content, nullptr))
                     : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                    "settings", settings, "user-content-manager", content,
                                                    "is-controlled-by-automation", automated, nullptr));
    g_object_unref(settings);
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
    if (options.visible_on_all_workspaces) {
        gtk_window_stick(GTK_WINDOW(gtk_window));
    }
    if (options.position) {
        gtk_window_move(GTK_WINDOW(gtk_window), options.position->x, options.position->y);
    }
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
                         if (bound->app->hooks_.window_event) {
                             bound->app->hooks_.window_event(*bound->window, event);
                         }
                         return event.close_prevented;
                     }),
                     binding);
    g_signal_connect(content, "script-message-with-reply-received::tarvik", G_CALLBACK(on_script_message),
                     binding);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), binding);
    // A window drag that a page asks for starts from the press the page saw; the web view still gets every
    // press and release.
    g_signal_connect(view, "button-press-event", G_CALLBACK(remember_press), binding);
    g_signal_connect(view, "button-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer data) -> gboolean {
                         static_cast<WindowBinding*>(data)->window->held_press.reset();
                         return FALSE;
                     }),
                     binding);
    // A page whose web process ended would leave the window blank for good; it loads again. Every view that
    // shares the process hears of it and loads again by itself (each then in a process of its own: WebKit
    // does not join a related view to its mate's new process).
    g_signal_connect(
        view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView* ended, WebKitWebProcessTerminationReason reason, gpointer data) {
            if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
                return;  // ended on purpose
            }
            log.warning("the " + static_cast<WindowBinding*>(data)->window->label() +
                        " page lost its web process (" +
                        (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed") +
                        "); loading it again");
            webkit_web_view_reload(ended);
        }),
        binding);
    // A new document starts without listeners.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent load, gpointer data) {
                         auto* bound = static_cast<WindowBinding*>(data);
                         if (load == WEBKIT_LOAD_COMMITTED) {
                             bound->app->listeners_.forget(bound->window->label());
                         }
                     }),
                     binding);
    // No page opens windows of its own: links meant for a new window go to the link opener from the page.
    g_signal_connect(
        view, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
        nullptr);

    windows_.put(options.label, shell_window);
    const std::string page = config_.asset_scheme + "://localhost/" + options.page;
    webkit_web_view_load_uri(view, page.c_str());
    if (config_.report_loads) {
        g_signal_connect_data(
            view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent load, gpointer label) {
                if (load == WEBKIT_LOAD_FINISHED) {
                    std::printf("tarvik: %s page loaded\n", static_cast<const char*>(label));
                    std::fflush(stdout);
                }
            }),
            g_strdup(options.label.c_str()), +[](gpointer label, GClosure*) { g_free(label); },
            G_CONNECT_DEFAULT);
    }
    if (options.visible) {
        gtk_widget_show(gtk_window);
    }
    return shell_window;
}

gboolean GtkApp::remember_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->type == GDK_BUTTON_PRESS) {
        static_cast<WindowBinding*>(data)->window->held_press = PointerPress{
            event->button, static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time};
    }
    return FALSE;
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
        if (!allowed) {
            break;
        }
        allowed = plugin->allow_navigation(bound->window->label(), *parsed);
    }
    if (allowed) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

template <class T, class F>
Result<T> GtkShellWindow::on_window(F operation) {
    return call_on_main<T>(app_, [this, operation = std::move(operation)]() -> Result<T> {
        if (gtk_window == nullptr) {
            return std::unexpected("the window is gone");
        }
        return operation(gtk_window);
    });
}

// Where the window manager's frame has its corner. A window without decorations is its own frame: GDK would
// count the extents that mutter leaves published on a window whose frame it took off.
static Point frame_corner(GtkWindow* window) {
    Point at;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gtk_window_get_decorated(window) && surface != nullptr &&
        gtk_widget_get_mapped(GTK_WIDGET(window))) {
        gdk_window_get_origin(surface, &at.x, &at.y);
    } else {
        gtk_window_get_position(window, &at.x, &at.y);
    }
    return at;
}

// Some window managers place a window that maps again anew whatever position it asks for, so the position is
// asked for once more when the window has mapped.
static void move_once_mapped(GtkWindow* window, Point at) {
    struct Pending {
        Point at;
        gulong handler = 0;
    };
    auto* pending = new Pending{at};
    pending->handler = g_signal_connect_data(
        window, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer data) -> gboolean {
            auto* mapped = static_cast<Pending*>(data);
            gtk_window_move(GTK_WINDOW(widget), mapped->at.x, mapped->at.y);
            g_signal_handler_disconnect(widget, mapped->handler);
            return FALSE;
        }),
        pending, +[](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
}

Result<void> GtkShellWindow::show() {
    return on_window<void>([this](GtkWindow* window) -> Result<void> {
        if (!gtk_widget_get_visible(GTK_WIDGET(window)) && hidden_at_) {
            gtk_window_move(window, hidden_at_->x, hidden_at_->y);
            move_once_mapped(window, *hidden_at_);
        }
        hidden_at_.reset();
        gtk_widget_show(GTK_WIDGET(window));
        return {};
    });
}

Result<void> GtkShellWindow::hide() {
    return on_window<void>([this](GtkWindow* window) -> Result<void> {
        if (gtk_widget_get_mapped(GTK_WIDGET(window))) {
            hidden_at_ = move_after_resize_.value_or(frame_corner(window));
            (void)frame_of(window);  // remembered for sizes asked for while hidden
        }
        gtk_widget_hide(GTK_WIDGET(window));
        answered(window);  // a hidden window has no manager's answer to wait for
        return {};
    });
}

Result<void> GtkShellWindow::focus() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        // The request carries the X server's present time. GTK's own choice is the time of the last input the
        // program got, and a window manager that prevents focus stealing (kwin_x11; mutter in GNOME's Wayland
        // session) refuses a request older than the student's last click or key in another program.
        gtk_widget_realize(GTK_WIDGET(window));
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
        guint32 now = GDK_CURRENT_TIME;
        if (surface != nullptr && GDK_IS_X11_WINDOW(surface)) {
            now = gdk_x11_get_server_time(surface);
        }
        gtk_window_present_with_time(window, now);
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
    return on_window<Point>([](GtkWindow* window) -> Result<Point> { return frame_corner(window); });
}

Result<void> GtkShellWindow::set_position(Point position) {
    return on_window<void>([this, position](GtkWindow* window) -> Result<void> {
        if (hidden_at_) {
            hidden_at_ = position;
        }
        if (resizing_to_) {
            move_after_resize_ = position;
        } else {
            gtk_window_move(window, position.x, position.y);
        }
        return {};
    });
}

// GTK sends a resize to the window manager only when it next lays the window out, and a move at once: a move
// asked for after a resize reached the manager first, and mutter keeps a window on the screen by the size it
// has (a window narrowed for the right edge stopped its old width short of it). So the resize goes now, and a
// move waits for the manager's answer to it.
void GtkShellWindow::resize_now(GtkWindow* window, Size size) {
    Size present;
    gtk_window_get_size(window, &present.width, &present.height);
    gtk_window_resize(window, size.width, size.height);
    keep_inner_.reset();
    if (!gtk_widget_get_mapped(GTK_WIDGET(window))) {
        // Hidden just after a resize, the window may have the size the manager never answered, and GTK would
        // not ask again for the size it asked for before: its surface takes the size for the next map.
        if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window))) {
            gdk_window_resize(surface, size.width, size.height);
        }
        return;
    }
    if (present == size && !resizing_to_) {
        return;
    }
    resizing_to_ = size;
    await_answer(window);
    gtk_container_check_resize(GTK_CONTAINER(window));
}

Result<Size> GtkShellWindow::inner_size() {
    return on_window<Size>([this](GtkWindow* window) -> Result<Size> {
        Size size;
        gtk_window_get_size(window, &size.width, &size.height);
        return keep_inner_.value_or(size);  // mutter may not yet have given back the size a change keeps
    });
}

Result<void> GtkShellWindow::set_inner_size(Size size) {
    return on_window<void>([this, size](GtkWindow* window) -> Result<void> {
        resize_now(window, size);
        return {};
    });
}

// What the window manager's frame adds around the window's own surface (nothing before it is mapped). The
// frame's extents are read as the window manager publishes them: the frame's size less the surface's would
// mix the server's present size with GDK's cached one while a resize is on its way.
Size frame_decorations(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window))) {
        return {0, 0};
    }
    GdkAtom type = nullptr;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    // Four CARDINALs (left, right, top, bottom); GDK hands 32-bit items over as longs.
    const bool published = gdk_property_get(surface, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                                            gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE, &type,
                                            &format, &length, &data) != FALSE;
    std::unique_ptr<guchar, decltype(&g_free)> owned(data, &g_free);
    if (published && format == 32 && length >= static_cast<gint>(4 * sizeof(long))) {
        std::array<long, 4> extents{};
        std::memcpy(extents.data(), data, sizeof extents);
        return {static_cast<int>(extents[0] + extents[1]), static_cast<int>(extents[2] + extents[3])};
    }
    GdkRectangle frame;
    gdk_window_get_frame_extents(surface, &frame);
    return {frame.width - gdk_window_get_width(surface), frame.height - gdk_window_get_height(surface)};
}

Size GtkShellWindow::frame_of(GtkWindow* window) {
    // mutter leaves the extents of a frame it took off published on the window.
    if (!gtk_window_get_decorated(window)) {
        return {0, 0};
    }
    if (!gtk_widget_get_mapped(GTK_WIDGET(window))) {
        return known_frame_;
    }
    const Size frame = frame_decorations(window);
    if (frame.width > 0 || frame.height > 0) {
        known_frame_ = frame;
    }
    return frame;
}

bool has_state(GtkWindow* window, GdkWindowState state) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    return surface != nullptr && (gdk_window_get_state(surface) & state) != 0;
}

Result<Size> GtkShellWindow::outer_size() {
    return on_window<Size>([this](GtkWindow* window) -> Result<Size> {
        Size size;
        gtk_window_get_size(window, &size.width, &size.height);
        size = keep_inner_.value_or(size);
        const Size frame = frame_of(window);
        return Size{size.width + frame.width, size.height + frame.height};
    });
}

Result<void> GtkShellWindow::set_outer_size(Size size) {
    return on_window<void>([this, size](GtkWindow* window) -> Result<void> {
        const Size frame = frame_of(window);
        resize_now(window, {std::max(size.width - frame.width, 1), std::max(size.height - frame.height, 1)});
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

Result<void> GtkShellWindow::maximize() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_window_maximize(window);
        return {};
    });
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
    if (hint == hinted_min_) {
        return;
    }
    hinted_min_ = hint;
    GdkGeometry hints{};
    if (hint) {
        hints.min_width = hint->width;
        hints.min_height = hint->height;
    }
    gtk_window_set_geometry_hints(window, nullptr, &hints, hint ? GDK_HINT_MIN_SIZE : GdkWindowHints{});
}

void GtkShellWindow::follow_configures(GtkWindow* window) {
    if (follows_configures_) {
        return;
    }
    follows_configures_ = true;
    g_signal_connect(window, "configure-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
                         static_cast<GtkShellWindow*>(self)->on_configured(GTK_WINDOW(widget),
                                                                           Size{event->width, event->height},
                                                                           event->send_event == FALSE);
                         return FALSE;
                     }),
                     this);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* shell = static_cast<GtkShellWindow*>(self);
                         if (const guint bound = std::exchange(shell->answer_bound_, 0)) {
                             g_source_remove(bound);
                         }
                     }),
                     this);
}

void GtkShellWindow::on_configured(GtkWindow* window, Size present, bool by_server) {
    hint_min_size(window, present);
    // Under mutter only the server's own configure after the reframe answers; kwin answers with one it sends.
    if (decorating_ && reframed_ && (by_server || !follows_reframes_)) {
        decorating_ = false;
        if (keep_inner_ && present != *keep_inner_) {
            // GTK asks for no size it asked for last; the window's surface asks for it.
            gdk_window_resize(gtk_widget_get_window(GTK_WIDGET(window)), keep_inner_->width,
                              keep_inner_->height);
            resizing_to_ = keep_inner_;
            await_answer(window);
            return;
        }
    }
    if (present == resizing_to_) {
        resizing_to_.reset();
    }
    if (!decorating_ && !resizing_to_) {
        answered(window);
    }
}

// Where no answer comes (no window manager, a size it keeps), the held changes go out after this long.
constexpr guint kAnswerBoundMs = 2000;

void GtkShellWindow::await_answer(GtkWindow* window) {
    follow_configures(window);
    if (answer_bound_ != 0) {
        return;
    }
    answer_bound_ = g_timeout_add(
        kAnswerBoundMs,
        +[](gpointer self) -> gboolean {
            auto* shell = static_cast<GtkShellWindow*>(self);
            shell->answer_bound_ = 0;
            kShellLog.info("the window manager did not answer the " + shell->label_ + " window's change in " +
                           std::to_string(kAnswerBoundMs) + " ms; going on");
            if (shell->gtk_window != nullptr) {
                shell->answered(shell->gtk_window);
            }
            return G_SOURCE_REMOVE;
        },
        this);
}

void GtkShellWindow::answered(GtkWindow* window) {
    if (const guint bound = std::exchange(answer_bound_, 0)) {
        g_source_remove(bound);
    }
    resizing_to_.reset();
    decorating_ = false;
    keep_inner_.reset();
    if (const auto to = std::exchange(move_after_resize_, std::nullopt)) {
        gtk_window_move(window, to->x, to->y);
    }
    decorate(window);
}

// Whether the window manager puts a window into a frame of its own, or out of it, when its decorations
// change.
static bool reframes_on_decorations(GdkWindow* surface) {
    if (!GDK_IS_X11_WINDOW(surface)) {
        return false;
    }
    const std::string_view manager = gdk_x11_screen_get_window_manager_name(gdk_window_get_screen(surface));
    return manager == "Mutter" || manager == "GNOME Shell";
}

// mutter frames or unframes a window at once when its decorations change, and places it in its new frame only
// in a later pass: a change back before that pass left the window at its new frame's corner, under the title
// bar. So a change waits until the manager has answered the one before. mutter also keeps the frame's outer
// size, growing the window into a frame it took off; the window asks for its own size again (as openbox keeps
// it).
void GtkShellWindow::decorate(GtkWindow* window) {
    if (decorating_ || resizing_to_ || !decorations_wanted_) {
        return;
    }
    const bool on = *std::exchange(decorations_wanted_, std::nullopt);
    if (on == static_cast<bool>(gtk_window_get_decorated(window))) {
        return;
    }
    gtk_window_set_decorated(window, on);
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (gtk_widget_get_mapped(GTK_WIDGET(window))) {
        Size present;
        gtk_window_get_size(window, &present.width, &present.height);
        keep_inner_ = present;
        decorating_ = true;
        // mutter's answer is the server's first configure of the window after mutter has put it into its new
        // frame or out of its old one; other managers keep the frame and answer with their first configure.
        reframed_ = !reframes_on_decorations(surface);
        if (!follows_reframes_ && !reframed_) {
            follows_reframes_ = true;
            gdk_window_add_filter(
                surface,
                +[](GdkXEvent* native, GdkEvent*, gpointer self) -> GdkFilterReturn {
                    const auto* event = static_cast<XEvent*>(native);
                    auto* shell = static_cast<GtkShellWindow*>(self);
                    // Into a frame when decorated, onto the root when not: the manager's first framing of a
                    // window that has only just mapped is no answer.
                    if (event->type == ReparentNotify && shell->gtk_window != nullptr &&
                        (event->xreparent.parent == gdk_x11_get_default_root_xwindow()) !=
                            static_cast<bool>(gtk_window_get_decorated(shell->gtk_window))) {
                        shell->reframed_ = true;
                    }
                    return GDK_FILTER_CONTINUE;
                },
                this);
        }
        await_answer(window);
    }
}

Result<void> GtkShellWindow::set_min_inner_size(std::optional<Size> size) {
    return on_window<void>([this, size](GtkWindow* window) -> Result<void> {
        wanted_min_ = size;
        follow_configures(window);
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
    return on_window<void>([this, on](GtkWindow* window) -> Result<void> {
        decorations_wanted_ = on;
        decorate(window);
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
        if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
            monitor = gdk_display_get_monitor(display, 0);
        }
        if (monitor == nullptr) {
            return std::unexpected("no monitor");
        }
        return monitor_from_gdk(monitor);
    });
}

// The window manager moves the window from here on (GTK moves it itself where none does) and takes the rest
// of the press, so the page sees no release of it.
Result<void> GtkShellWindow::start_dragging() {
    return on_window<void>([this](GtkWindow* window) -> Result<void> {
        if (!held_press) {
            return std::unexpected("no mouse button is held on the window");
        }
        const PointerPress press = *std::exchange(held_press, std::nullopt);
        gtk_window_begin_move_drag(window, static_cast<gint>(press.button), press.x_root, press.y_root,
                                   press.time);
        return {};
    });
}

Result<void> GtkShellWindow::destroy() {
    return on_window<void>([](GtkWindow* window) -> Result<void> {
        gtk_widget_destroy(GTK_WIDGET(window));
        return {};
    });
}

}  // namespace tarvik::shell::gtk
