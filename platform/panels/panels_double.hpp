#pragma once
// In-memory panels for tests: fake screens (notch screens included), a pointer the test moves and clicks, a
// manual clock that runs timers and frame ticks only when the test advances it, and panels that record every
// operation. Everything runs on the test's thread; `after` may also be called from other threads.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/panels/panels.hpp"

namespace tarvik::platform {

// Frame ticks of the double come at this interval of its clock.
inline constexpr std::chrono::nanoseconds kDoubleFrameInterval{16'666'667};

// A screen without a notch whose desktop bar takes the top `top_bar` pixels.
Screen plain_screen(Frame frame, double top_bar);

// A screen with a notch `notch_width` wide, centred on the screen, beside a band `safe_top` high; the desktop
// bar is that band.
Screen notch_screen(Frame frame, double safe_top, double notch_width);

class PanelsDouble;

class PanelDouble final : public Panel {
  public:
    PanelDouble(PanelsDouble& owner, std::string label, PanelStyle panel_style);

    const std::string& label() const override { return label_; }
    Result<Frame> frame() override;
    Result<void> set_frame(Frame frame) override;
    Result<void> move_to(DesktopPoint top_left) override;
    Result<void> order_front() override;
    Result<void> order_out() override;
    Result<bool> is_visible() override;
    Result<void> set_opacity(double opacity) override;
    Result<void> set_input_region(std::optional<std::vector<Frame>> areas) override;
    Cancel each_frame(std::function<bool(std::chrono::nanoseconds frame_time)> tick) override;
    Result<void> destroy() override;

    // The operation named as in the call log (e.g. "set_frame") fails with `text` until cleared with "".
    void fail(const std::string& operation, std::string text);

    // Whether a pointer event at `point` reaches this panel: it is shown and the point lies in its input
    // region.
    [[nodiscard]] bool takes_pointer_at(DesktopPoint point) const;

    // Test-visible state.
    PanelStyle style;
    Frame current;
    bool visible = false;
    bool destroyed = false;
    double opacity = 1;
    std::optional<std::vector<Frame>> input_region;  // none: the whole panel
    std::optional<Image> image;                      // image panels only
    std::vector<std::string> calls;                  // every operation in order, failed ones included

  private:
    Result<void> enter(const std::string& operation);

    PanelsDouble& owner_;
    std::string label_;
    std::map<std::string, std::string> failures_;
};

class PanelsDouble final : public Panels {
  public:
    PanelsDouble();

    Result<std::shared_ptr<Panel>> make_panel(shell::Window& window, const PanelStyle& style) override;
    Result<std::shared_ptr<Panel>> make_image_panel(const std::string& label, Frame frame, Image image,
                                                    const PanelStyle& style) override;
    std::shared_ptr<Panel> panel(std::string_view label) override;
    void snapshot(shell::Window& window, std::function<void(Result<Image>)> done) override;
    std::vector<Screen> screens() override { return screen_list; }
    Result<DesktopPoint> pointer() override { return pointer_at; }
    Cancel watch_pointer(std::function<void(const PointerEvent&)> on_event) override;
    Cancel after(std::chrono::nanoseconds delay, std::function<void()> task) override;
    bool reduce_motion() override { return reduced_motion; }

    // The double's own panel under `label`, or null.
    std::shared_ptr<PanelDouble> fake_panel(std::string_view label);

    // The pointer: each call moves or clicks it and tells every watcher at once.
    void move_pointer(DesktopPoint to);
    void press(int button);
    void release(int button);
    [[nodiscard]] std::size_t watchers() const { return watchers_.size(); }

    // The manual clock: runs the timers that come due and the frame ticks of every frame interval up to
    // now + `by`, in time order (a timer due at a frame's time runs first).
    void advance(std::chrono::nanoseconds by);
    [[nodiscard]] std::chrono::nanoseconds now() const { return now_; }
    [[nodiscard]] std::size_t pending_timers() const;

    // Test-set state.
    std::vector<Screen> screen_list;
    DesktopPoint pointer_at;
    bool reduced_motion = false;
    std::optional<std::string> make_panel_failure;  // make_panel and make_image_panel fail with it
    Result<Image> snapshot_answer = Image{2, 2, std::vector<std::uint8_t>(16, 0xff)};
    // What snapshot was asked for, by window label; the answer comes at the next advance.
    std::vector<std::string> snapshots_taken;

  private:
    friend class PanelDouble;

    struct Timer {
        std::uint64_t id;
        std::chrono::nanoseconds due;
        std::function<void()> task;
    };
    struct Tick {
        std::uint64_t id;
        std::function<bool(std::chrono::nanoseconds)> tick;
    };

    std::optional<Timer> take_due_timer(std::chrono::nanoseconds until);
    void run_frame(std::chrono::nanoseconds frame_time);
    Cancel add_tick(std::function<bool(std::chrono::nanoseconds)> tick);

    std::map<std::string, std::shared_ptr<PanelDouble>, std::less<>> panels_;
    PointerWatchers watchers_;
    std::vector<Tick> ticks_;
    mutable std::mutex timers_mutex_;  // guards timers_ and next_id_ only
    std::vector<Timer> timers_;
    std::uint64_t next_id_ = 1;
    std::chrono::nanoseconds now_{0};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvik::platform
