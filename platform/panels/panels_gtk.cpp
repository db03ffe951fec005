/*
 * Builds panels from GTK 3 windows and talks to the X server directly where GTK is not enough:
 * input shapes and pointer events outside the program's own windows. GtkPanels keeps the panels by
 * label and owns one RawPointer while the pointer is watched; that object turns raw X events and a
 * poll timer into events for the shared watchers. Each panel shares a cell holding its window
 * pointer with the window's destroy handler, and its operations check that cell first. Callbacks
 * that may outlive their object hold weak references.
 */
#include "platform/panels/panels_gtk.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "platform/base/glib/main_loop.hpp"
#include "platform/log/log.hpp"
#include "platform/shell/gtk/gtk_shell.hpp"

namespace tarvik::platform {

namespace {

constexpr Log log("panels");

// Between pointer events the position is polled this often, so that a move is seen even where the X server
// sends no raw event (another client's grab, no XInput2).
constexpr guint kPointerPollMs = 100;

// Rounds to the nearest whole pixel, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
int pixels(double value) {
    return static_cast<int>(std::lround(value));
}

// Applied to shell windows and image windows alike, before either is handled as a panel.
// Decorations are removed whatever the style says.
void apply_style(GtkWindow* window, const PanelStyle& style) {
    // The window-manager hints are read when the window is mapped; a shown window takes them after a hide.
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_keep_above(window, style.keep_above);
    gtk_window_set_skip_taskbar_hint(window, style.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, style.skip_taskbar);
    gtk_window_set_accept_focus(window, style.takes_focus);
    // Both hints are needed: accepting focus concerns the window in general, such as when it is
    // clicked, and this one the moment it appears.
    gtk_window_set_focus_on_map(window, style.takes_focus);
    if (style.on_every_desktop) {
        gtk_window_stick(window);
    } else {
        gtk_window_unstick(window);
    }
}

// Must run before the window is realized, because the visual is fixed when its X window is
// created. Where the screen has no visual with alpha, the default one stays and the window is
// opaque.
void use_rgba_visual(GtkWidget* window) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
        gtk_widget_set_visual(window, rgba);
    }
    // Keeps GTK from painting the theme's background under the content, which would cover the
    // transparency.
    gtk_widget_set_app_paintable(window, TRUE);
}

class GtkPanels;

// Has to be owned by a shared_ptr: the map handler and the frame Cancel take weak references to
// it, and destroy() takes a strong one.
class GtkPanel final : public Panel, public std::enable_shared_from_this<GtkPanel> {
  public:
    // The destroy handler owns a second reference to the cell, so window and panel may go in
    // either order. If the panel goes first, the handler still writes to valid memory; if the
    // window goes first, the panel reads null.
    GtkPanel(GtkPanels& owner, std::string label, GtkWindow* window)
        : owner_(owner), label_(std::move(label)), window_(std::make_shared<GtkWindow*>(window)) {
        // Cleared when the window is destroyed, by the panel or by the shell.
        g_signal_connect_data(
            window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer cell) {
                *static_cast<std::shared_ptr<GtkWindow*>*>(cell)->get() = nullptr;
            }),
            new std::shared_ptr<GtkWindow*>(window_),
            +[](gpointer cell, GClosure*) { delete static_cast<std::shared_ptr<GtkWindow*>*>(cell); },
            G_CONNECT_DEFAULT);
        // The starting frame is what GTK reports for the window; from here on frame_ changes only
        // through set_frame and move_to.
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        gtk_window_get_position(window, &x, &y);
        gtk_window_get_size(window, &width, &height);
        frame_ = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                  static_cast<double>(height)};
    }
    GtkPanel(const GtkPanel&) = delete;
    GtkPanel& operator=(const GtkPanel&) = delete;

    // A window manager that frames the panel copies the input shape to its frame only when the shape changes
    // after it took the window on; so the shape is set again each time the window has been mapped.
    void follow_maps() {
        using Weak = std::weak_ptr<GtkPanel>;
        // Called after construction, not from the constructor, where weak_from_this would still be
        // empty. The handler's weak reference keeps the signal from holding the panel alive.
        g_signal_connect_data(
            *window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                if (auto panel = static_cast<Weak*>(data)->lock(); panel && *panel->window_ != nullptr) {
                    panel->apply_input_region(true);
                }
                // Lets the other handlers of the event run as well.
                return FALSE;
            }),
            new Weak(weak_from_this()), +[](gpointer data, GClosure*) { delete static_cast<Weak*>(data); },
            G_CONNECT_DEFAULT);
    }

    const std::string& label() const override { return label_; }

    // Answers the frame last asked for, fractions included, and not where the window manager has
    // put the window. After a move to x 10.4 the window stands at 10 and this still says 10.4.
    Result<Frame> frame() override {
        if (*window_ == nullptr) {
            return fail("the window is gone");
        }
        return frame_;
    }

    Result<void> set_frame(Frame frame) override {
        if (*window_ == nullptr) {
            return fail("the window is gone");
        }
        frame_ = frame;
        // The panels are not resizable by the student: their size is the size asked for.
        gtk_widget_set_size_request(GTK_WIDGET(*window_), pixels(frame.width), pixels(frame.height));
        // GTK does not resize a window below its size request, so changing only the size here
        // could not shrink a panel; the request above has to follow as well.
        gtk_window_resize(*window_, pixels(frame.width), pixels(frame.height));
        gtk_window_move(*window_, pixels(frame.x), pixels(frame.y));
        return {};
    }

    Result<void> move_to(DesktopPoint top_left) override {
        if (*window_ == nullptr) {
            return fail("the window is gone");
        }
        // Only the corner changes; the remembered size is kept for later calls of frame().
        frame_.x = top_left.x;
        frame_.y = top_left.y;
        gtk_window_move(*window_, pixels(top_left.x), pixels(top_left.y));
        return {};
    }

    Result<void> order_front() override {
        if (*window_ == nullptr) {
            return fail("the window is gone");
        }
        gtk_widget_show(GTK_WIDGET(*window_));
        // The window manager may have moved a window shown before; a panel sits where it was placed.
        gtk_window_move(*window_, pixels(frame_.x), pixels(frame_.y));
        if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(*window_))) {
            // Raising only restacks the window. Presenting it through GTK would also ask the
            // window manager to activate it, which a panel must not do.
            gdk_window_raise(surface);
        }
        return {};
    }

    Result<void> order_out() override {
        if (*window_ == nullptr) {
            return fail("the window is gone");
        }
        // Hiding keeps the window and frame_, so a later order_front brings the panel back at the
        // same place.
        gtk_widget_hide(GTK_WIDGET(*window_));
        return {};
    }

    Result<bool> is_visible() override {
        if (*window_ == nullptr) {
            return fail("the window is gone");
        }
        return gtk_widget_get_visible(GTK_WIDGET(*window_)) != FALSE;
    }

    Result<void> set_opacity(double opacity) override {
        if (*window_ == nullptr) {
            return fail("the window is gone");
        }
        // The compositor applies the window's opacity property, so a fade never draws the page again. GTK
        // sets that property only on windows without an alpha channel and paints the others with alpha, so
        // the panel sets it on the window itself (before the window is first shown, too).
        GtkWidget* widget = GTK_WIDGET(*window_);
        // Realizing creates the X window without showing it, so that there is something to carry
        // the property.
        gtk_widget_realize(widget);
        if (GdkWindow* surface = gtk_widget_get_window(widget)) {
            gdk_window_set_opacity(surface, std::clamp(opacity, 0.0, 1.0));
        }
        return {};
    }

    Result<void> set_input_region(std::optional<std::vector<Frame>> areas) override {
        if (*window_ == nullptr) {
            return fail("the window is gone");
        }
        // Remembered as well as applied, because the map handler needs the areas again whenever
        // the window is mapped.
        input_ = std::move(areas);
        apply_input_region();
        return {};
    }

    Cancel each_frame(std::function<bool(std::chrono::nanoseconds frame_time)> tick) override {
        if (*window_ == nullptr) {
            return [] {};
        }
        using Tick = std::function<bool(std::chrono::nanoseconds)>;
        // The widget owns the heap copy of tick and frees it through the last argument once the
        // callback is removed or the widget is destroyed.
        const guint id = gtk_widget_add_tick_callback(
            GTK_WIDGET(*window_),
            +[](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
                // GTK gives the frame time in microseconds; the call converts it to nanoseconds,
                // so 16,667 becomes 16,667,000.
                const std::chrono::microseconds at{gdk_frame_clock_get_frame_time(clock)};
                return (*static_cast<Tick*>(data))(at) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            },
            new Tick(std::move(tick)), +[](gpointer data) { delete static_cast<Tick*>(data); });
        auto done = std::make_shared<bool>(false);
        // Holds the panel weakly, so a Cancel that is kept does not prolong the panel's life and
        // returns early once the panel or its window is gone. The flag is shared between copies of
        // the Cancel.
        return [self = weak_from_this(), id, done] {
            auto panel = self.lock();
            if (*done || !panel || *panel->window_ == nullptr) {
                return;
            }
            *done = true;
            gtk_widget_remove_tick_callback(GTK_WIDGET(*panel->window_), id);
        };
    }

    // Defined after GtkPanels, because it calls a member of that class, which is only declared at
    // this point.
    Result<void> destroy() override;

  private:
    // The region goes to the X server directly as the window's input shape: GTK keeps a shape asked for
    // before the window is shown but does not always hand it to the server when the window maps.
    void apply_input_region(bool after_map = false) {
        GtkWidget* widget = GTK_WIDGET(*window_);
        // A shape can be set only on an existing X window, and this may be called before the panel
        // was ever shown.
        gtk_widget_realize(widget);
        GdkWindow* surface = gtk_widget_get_window(widget);
        // On a display that is not X11 the areas stay remembered but no shape is set.
        if (surface == nullptr || !GDK_IS_X11_WINDOW(surface)) {
            return;
        }
        Display* display = GDK_WINDOW_XDISPLAY(surface);
        const ::Window xid = GDK_WINDOW_XID(surface);
        if (after_map && input_) {
            // Removes the shape for a moment, so that setting the same rectangles below counts as
            // a change that the window manager notices.
            XShapeCombineMask(display, xid, ShapeInput, 0, 0, None, ShapeSet);
        }
        // No areas at all means the default shape, the whole window. An empty list passes this
        // test and sets zero rectangles further down, which lets every pointer event through.
        if (!input_) {
            XShapeCombineMask(display, xid, ShapeInput, 0, 0, None, ShapeSet);
            return;
        }
        // Areas are in logical pixels, X shapes in device pixels. At scale 2, an area with x 10.25
        // and width 20.5 runs from 20.5 to 61.5; rounded outwards that is 20 to 62, so the
        // rectangle is 42 wide.
        const int scale = gdk_window_get_scale_factor(surface);
        std::vector<XRectangle> rects;
        for (const Frame& area : *input_) {
            // Whole device pixels that cover the area.
            const double left = std::floor(area.x * scale);
            const double top = std::floor(area.y * scale);
            // X rectangles have 16-bit fields, so scaled positions and sizes must fit into those.
            rects.push_back(
                XRectangle{static_cast<short>(left), static_cast<short>(top),
                           static_cast<unsigned short>(std::ceil((area.x + area.width) * scale) - left),
                           static_cast<unsigned short>(std::ceil((area.y + area.height) * scale) - top)});
        }
        // Unsorted makes no promise about the order of the areas, which comes from the caller and
        // may be arbitrary.
        XShapeCombineRectangles(display, xid, ShapeInput, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                ShapeSet, Unsorted);
    }

    // Used by destroy(), so the GtkPanels object has to exist for as long as panels may still be
    // destroyed.
    GtkPanels& owner_;
    std::string label_;
    std::shared_ptr<GtkWindow*> window_;  // null once the window is destroyed
    // The frame asked for, unrounded; rounding happens on each call to GTK, so errors do not add
    // up.
    Frame frame_;
    std::optional<std::vector<Frame>> input_;
};

// The X connection of the pointer watch: raw pointer events from the whole screen.
class RawPointer {
  public:
    explicit RawPointer(std::function<void(const PointerEvent&)> deliver) : deliver_(std::move(deliver)) {
        GdkDisplay* gdk_display = gdk_display_get_default();
        if (GDK_IS_X11_DISPLAY(gdk_display)) {
            // A second connection to the same X server, named after GDK's own, so that raw events
            // are read here and do not pass through GDK's event queue.
            open_raw_events(DisplayString(GDK_DISPLAY_XDISPLAY(gdk_display)));
        }
        // Set before the timer starts, so the first poll reports a move only if the pointer has
        // really moved since.
        last_ = position();
        poll_ = g_timeout_add(
            kPointerPollMs,
            +[](gpointer self) -> gboolean {
                static_cast<RawPointer*>(self)->report_move();
                return G_SOURCE_CONTINUE;
            },
            this);
    }
    // Both sources call back with a bare pointer to this object, so they are removed before it
    // goes away, and the connection is closed only when nothing watches its descriptor any more.
    ~RawPointer() {
        g_source_remove(poll_);
        if (watch_ != 0) {
            g_source_remove(watch_);
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    RawPointer(const RawPointer&) = delete;
    RawPointer& operator=(const RawPointer&) = delete;

    // Raw events tell of device movement and not of a place on the desktop, so the position is
    // asked from GDK each time.
    static DesktopPoint position() {
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0;
        int y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        return {static_cast<double>(x), static_cast<double>(y)};
    }

  private:
    void open_raw_events(const char* name) {
        display_ = XOpenDisplay(name);
        // Without this connection the poll timer still reports moves, but presses and releases are
        // not seen.
        if (display_ == nullptr) {
            return;
        }
        int event = 0;
        int error = 0;
        // From 2.2 the server sends raw events to every client that asks, also while another client grabs the
        // pointer (a menu, a drag), which is when a press outside the panel matters most.
        int major = 2;
        int minor = 2;
        // The opcode is assigned by the server at run time; drain() needs it to tell XInput events
        // from those of other extensions.
        if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
            XIQueryVersion(display_, &major, &minor) != Success) {
            XCloseDisplay(display_);
            // Cleared so that the destructor does not close the connection a second time.
            display_ = nullptr;
            return;
        }
        unsigned char mask_bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(mask_bits, XI_RawMotion);
        XISetMask(mask_bits, XI_RawButtonPress);
        XISetMask(mask_bits, XI_RawButtonRelease);
        // Master devices only; asking for all devices would also bring the events of the physical
        // devices behind them, and one click would be told twice.
        XIEventMask mask{XIAllMasterDevices, sizeof(mask_bits), mask_bits};
        // Raw events are delivered through root windows only, hence the root and no panel window.
        XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
        // Sends the request now. Otherwise it could sit in Xlib's buffer, since the next call on
        // this connection happens only after something has arrived on it.
        XFlush(display_);
        watch_ = g_unix_fd_add(
            ConnectionNumber(display_), G_IO_IN,
            +[](gint, GIOCondition, gpointer self) -> gboolean {
                static_cast<RawPointer*>(self)->drain();
                return G_SOURCE_CONTINUE;
            },
            this);
    }

    // Empties the queue on each wake-up and merges motion: two motions followed by a press give at
    // most one move and then the press.
    void drain() {
        bool moved = false;
        // Xlib can read several events from the socket at once. The descriptor would not become
        // readable for those already queued, so stopping after one could leave the rest waiting.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            // The order matters: the event data is fetched only for an event that passed the first
            // two checks, and a successful fetch must be matched by the free below.
            if (cookie->type != GenericEvent || cookie->extension != opcode_ ||
                !XGetEventData(display_, cookie)) {
                continue;
            }
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            // Copied out because raw points into data that is freed two lines further on.
            const int kind = cookie->evtype;
            const int button = raw->detail;
            XFreeEventData(display_, cookie);
            if (kind == XI_RawMotion) {
                moved = true;
                continue;
            }
            // A press or release is told where the pointer is now, after any move before it.
            report_move();
            // The motion before this press or release has just been reported, so only later motion
            // counts for the end of the loop.
            moved = false;
            // Three kinds of event were selected and motion is already handled, so what is not a
            // press is a release.
            deliver_({kind == XI_RawButtonPress ? PointerEvent::Kind::press : PointerEvent::Kind::release,
                      button, last_});
        }
        if (moved) {
            report_move();
        }
    }

    // Used by both the poll timer and drain(). Comparing with last_ keeps the same move from being
    // told by each of them.
    void report_move() {
        const DesktopPoint now = position();
        if (now == last_) {
            return;
        }
        // Stored before delivery, since a press or release that follows is told with this
        // position.
        last_ = now;
        deliver_({PointerEvent::Kind::move, 0, now});
    }

    std::function<void(const PointerEvent&)> deliver_;
    Display* display_ = nullptr;
    int opcode_ = 0;
    guint watch_ = 0;
    guint poll_ = 0;
    DesktopPoint last_;
};

// An image panel's drawing: the image stretched over the window.
struct ImageSurface {
    // Draws from the memory of pixels without owning it, so the vector must not be resized or
    // freed before the surface is destroyed.
    cairo_surface_t* surface;
    std::vector<std::uint8_t> pixels;  // the surface's memory
};

// Copies an image surface with 4 bytes per pixel into tightly packed rows, the layout
// make_image_panel checks for. A surface of 300 by 200 gives 240,000 bytes.
Image image_of_surface(cairo_surface_t* surface) {
    Image image;
    // Cairo may hold back drawing; it has to be finished before the memory is read directly.
    cairo_surface_flush(surface);
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    // Row by row, because the surface's stride may be larger than the width times 4 and the
    // padding must not be copied.
    for (int row = 0; row < image.height; ++row) {
        std::memcpy(image.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(image.width) * 4,
                    data + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(image.width) * 4);
    }
    return image;
}

class GtkPanels final : public Panels {
  public:
    explicit GtkPanels(shell::App& app) : app_(app) {}

    Result<std::shared_ptr<Panel>> make_panel(shell::Window& window, const PanelStyle& style) override {
        GtkWindow* native = shell::native_window(window);
        if (native == nullptr) {
            return fail("the window is gone");
        }
        apply_style(native, style);
        auto made = std::make_shared<GtkPanel>(*this, window.label(), native);
        // Possible only now that a shared_ptr owns the panel.
        made->follow_maps();
        // An earlier panel under this label only loses the map's reference; its window is not
        // destroyed here.
        panels_[window.label()] = made;
        return made;
    }

    Result<std::shared_ptr<Panel>> make_image_panel(const std::string& label, Frame frame, Image image,
                                                    const PanelStyle& style) override {
        // Cairo reads the buffer by these dimensions without knowing its length, so the size must
        // match exactly: 2 by 2 pixels need 16 bytes.
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
            return fail("the image is empty or malformed");
        }
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), label.c_str());
        use_rgba_visual(window);
        apply_style(GTK_WINDOW(window), style);
        // The pixels are moved to their final place first and the surface is created over them
        // afterwards, so its pointer stays valid. From the connection below on, the draw handler
        // owns both.
        auto* drawn = new ImageSurface{nullptr, std::move(image.pixels)};
        drawn->surface = cairo_image_surface_create_for_data(drawn->pixels.data(), CAIRO_FORMAT_ARGB32,
                                                             image.width, image.height, image.width * 4);
        GtkWidget* area = gtk_drawing_area_new();
        g_signal_connect_data(
            area, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer data) -> gboolean {
                auto* shown = static_cast<ImageSurface*>(data);
                const double width = cairo_image_surface_get_width(shown->surface);
                const double height = cairo_image_surface_get_height(shown->surface);
                // Replaces what is in the window, alpha included, where the default operator would
                // blend the image over it.
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                // An image 200 pixels wide in a panel 100 wide is scaled by 0.5. The size is read
                // on every draw, so the image follows a changing frame.
                cairo_scale(cr, gtk_widget_get_allocated_width(widget) / width,
                            gtk_widget_get_allocated_height(widget) / height);
                cairo_set_source_surface(cr, shown->surface, 0, 0);
                cairo_paint(cr);
                return TRUE;
            }),
            drawn,
            +[](gpointer data, GClosure*) {
                auto* shown = static_cast<ImageSurface*>(data);
                // The surface goes first, as it still refers to the pixels deleted with the
                // struct.
                cairo_surface_destroy(shown->surface);
                delete shown;
            },
            G_CONNECT_DEFAULT);
        gtk_container_add(GTK_CONTAINER(window), area);
        // Only the drawing area is shown; the window itself stays hidden until order_front.
        gtk_widget_show(area);
        auto made = std::make_shared<GtkPanel>(*this, label, GTK_WINDOW(window));
        made->follow_maps();
        log.if_failed(LogLevel::warning, "place the image panel " + label, made->set_frame(frame));
        panels_[label] = made;
        return made;
    }

    std::shared_ptr<Panel> panel(std::string_view label) override {
        auto found = panels_.find(label);
        return found == panels_.end() ? nullptr : found->second;
    }

    void snapshot(shell::Window& window, std::function<void(Result<Image>)> done) override {
        WebKitWebView* view = shell::native_web_view(window);
        if (view == nullptr) {
            done(fail("the window is gone"));
            return;
        }
        using Done = std::function<void(Result<Image>)>;
        webkit_web_view_get_snapshot(
            view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                // Takes back the callback allocated for this request, so it is freed on the error
                // path and on success alike.
                std::unique_ptr<Done> finish(static_cast<Done*>(data));
                GError* error = nullptr;
                cairo_surface_t* surface =
                    webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
                if (surface == nullptr) {
                    std::string text = error != nullptr ? error->message : "the snapshot failed";
                    g_clear_error(&error);
                    (*finish)(fail(std::move(text)));
                    return;
                }
                // The pixels are copied, so the surface can be released before the callback
                // receives the image.
                Image image = image_of_surface(surface);
                cairo_surface_destroy(surface);
                (*finish)(std::move(image));
            },
            new Done(std::move(done)));
    }

    std::vector<Screen> screens() override {
        std::vector<Screen> screens;
        for (const shell::Monitor& monitor : app_.monitors()) {
            const auto& g = monitor.geometry;
            const auto& w = monitor.work_area;
            screens.push_back(
                Screen{monitor.name,
                       {double(g.origin.x), double(g.origin.y), double(g.size.width), double(g.size.height)},
                       {double(w.origin.x), double(w.origin.y), double(w.size.width), double(w.size.height)},
                       double(monitor.scale_factor),
                       0,
                       0,
                       0});
        }
        return screens;
    }

    Result<DesktopPoint> pointer() override { return RawPointer::position(); }

    Cancel watch_pointer(std::function<void(const PointerEvent&)> on_event) override {
        Cancel cancel = watchers_.add(std::move(on_event));
        // One RawPointer serves all watchers. It is created for the first and dropped when the
        // last is cancelled, so there is no polling while nobody watches.
        if (!raw_) {
            raw_ = std::make_unique<RawPointer>([this](const PointerEvent& event) { watchers_.tell(event); });
        }
        // The weak pointer tells a Cancel kept too long that this object is gone, before it
        // touches any member.
        return [this, cancel = std::move(cancel), alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock()) {
                return;
            }
            cancel();
            if (watchers_.size() == 0) {
                raw_.reset();
            }
        };
    }

    Cancel after(std::chrono::nanoseconds delay, std::function<void()> task) override {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        // Rounded up so that the task does not run early: 1.2 ms waits 2 ms, and a negative delay
        // counts as zero.
        post_to_main_loop_after(
            std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds{0})),
            [task = std::move(task), cancelled] {
                // The exchange marks the task as used, so running and cancelling are settled by
                // one atomic step. Cancelling only sets the flag: the timer still fires later, and
                // the task's captures live until then.
                if (!cancelled->exchange(true)) {
                    task();
                }
            });
        return [cancelled] { cancelled->store(true); };
    }

    bool reduce_motion() override {
        gboolean animations = TRUE;
        g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &animations, nullptr);
        return animations == FALSE;
    }

    // Compares the object too, since a newer panel may have been stored under the same label and
    // must stay.
    void forget(const std::string& label, const GtkPanel* panel) {
        if (auto kept = panels_.find(label); kept != panels_.end() && kept->second.get() == panel) {
            panels_.erase(kept);
        }
    }

  private:
    shell::App& app_;
    std::map<std::string, std::shared_ptr<GtkPanel>, std::less<>> panels_;
    PointerWatchers watchers_;
    std::unique_ptr<RawPointer> raw_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

Result<void> GtkPanel::destroy() {
    if (*window_ == nullptr) {
        return fail("the window is gone");
    }
    // The map may hold the last other reference, and forget() drops it; without this one the
    // object would be deleted while its own member function runs.
    auto keep = shared_from_this();
    // Emits the destroy signal, whose handler sets the cell to null, so later operations on this
    // panel fail with the error above.
    gtk_widget_destroy(GTK_WIDGET(*window_));
    owner_.forget(label_, this);
    return {};
}

}  // namespace

// Keeps a reference to app for listing monitors, so app must outlive the returned object.
std::unique_ptr<Panels> make_gtk_panels(shell::App& app) {
    return std::make_unique<GtkPanels>(app);
}

}  // namespace tarvik::platform
