/*
 * Simulates panels, screens, pointer and time without a desktop. A panel operation is logged
 * first, may then fail by the test's choice, and otherwise changes plain fields the test can read.
 * Timers and frame ticks wait in two lists until advance moves the clock, which also delivers
 * snapshot answers, since those are queued as timers with no delay. Pointer calls reach the
 * watchers directly, without the clock.
 */
#include "platform/panels/panels_double.hpp"

#include <algorithm>
#include <utility>

namespace tarvik::platform {

Screen plain_screen(Frame frame, double top_bar) {
    // The work area loses the bar from its top: a 1080 high frame at y 0 with a bar of 32 gives y
    // 32 and height 1048.
    return Screen{"fake", frame, Frame{frame.x, frame.y + top_bar, frame.width, frame.height - top_bar}, 1, 0,
                  0,      0};
}

Screen notch_screen(Frame frame, double safe_top, double notch_width) {
    Screen screen = plain_screen(frame, safe_top);
    screen.name = "fake-notch";
    screen.safe_top = safe_top;
    screen.top_left_width = (frame.width - notch_width) / 2;
    // The right side takes what remains, so both areas and the notch add up to the frame's width:
    // 1500 with a notch of 200 gives 650 and 650.
    screen.top_right_width = frame.width - notch_width - screen.top_left_width;
    return screen;
}

PanelDouble::PanelDouble(PanelsDouble& owner, std::string label, PanelStyle panel_style)
    : style(panel_style), owner_(owner), label_(std::move(label)) {}

void PanelDouble::fail(const std::string& operation, std::string text) {
    if (text.empty()) {
        failures_.erase(operation);
    } else {
        failures_[operation] = std::move(text);
    }
}

// The common start of the operations that can report an error. The call is logged before the
// checks, so failed calls appear too, and a destroyed panel answers with its own error even when
// the test has set another for that operation. Callers change state only after it succeeds.
Result<void> PanelDouble::enter(const std::string& operation) {
    calls.push_back(operation);
    if (destroyed) {
        // Qualified because the member function fail, which sets up failures, hides the free one.
        return tarvik::fail("the window is gone");
    }
    if (auto found = failures_.find(operation); found != failures_.end()) {
        return tarvik::fail(found->second);
    }
    return {};
}

Result<Frame> PanelDouble::frame() {
    if (auto entered = enter("frame"); !entered) {
        return std::unexpected(entered.error());
    }
    return current;
}

Result<void> PanelDouble::set_frame(Frame frame) {
    if (auto entered = enter("set_frame"); !entered) {
        return entered;
    }
    current = frame;
    return {};
}

Result<void> PanelDouble::move_to(DesktopPoint top_left) {
    if (auto entered = enter("move_to"); !entered) {
        return entered;
    }
    current.x = top_left.x;
    current.y = top_left.y;
    return {};
}

Result<void> PanelDouble::order_front() {
    if (auto entered = enter("order_front"); !entered) {
        return entered;
    }
    visible = true;
    return {};
}

Result<void> PanelDouble::order_out() {
    if (auto entered = enter("order_out"); !entered) {
        return entered;
    }
    visible = false;
    return {};
}

Result<bool> PanelDouble::is_visible() {
    if (auto entered = enter("is_visible"); !entered) {
        return std::unexpected(entered.error());
    }
    return visible;
}

Result<void> PanelDouble::set_opacity(double value) {
    if (auto entered = enter("set_opacity"); !entered) {
        return entered;
    }
    opacity = std::clamp(value, 0.0, 1.0);
    return {};
}

Result<void> PanelDouble::set_input_region(std::optional<std::vector<Frame>> areas) {
    if (auto entered = enter("set_input_region"); !entered) {
        return entered;
    }
    input_region = std::move(areas);
    return {};
}

Cancel PanelDouble::each_frame(std::function<bool(std::chrono::nanoseconds frame_time)> tick) {
    // Logged without enter: a Cancel has no room for an error, so a failure set for this name has
    // no effect.
    calls.emplace_back("each_frame");
    return owner_.add_tick(std::move(tick));
}

Result<void> PanelDouble::destroy() {
    if (auto entered = enter("destroy"); !entered) {
        return entered;
    }
    destroyed = true;
    visible = false;
    // A later panel may have taken the label, so the entry goes only if it is this very object.
    // The map may hold the last reference, hence the fields are written before the erase and no
    // member is touched after it.
    if (auto kept = owner_.panels_.find(label_); kept != owner_.panels_.end() && kept->second.get() == this) {
        owner_.panels_.erase(kept);
    }
    return {};
}

bool PanelDouble::takes_pointer_at(DesktopPoint point) const {
    if (!visible || destroyed || !current.contains(point)) {
        return false;
    }
    if (!input_region) {
        return true;
    }
    // Input areas are relative to the panel: a point at 110, 60 on a panel placed at 100, 50 is
    // tested as 10, 10. An empty list matches no point, while an absent one was answered above.
    const DesktopPoint inside{point.x - current.x, point.y - current.y};
    return std::ranges::any_of(*input_region, [&](const Frame& area) { return area.contains(inside); });
}

PanelsDouble::PanelsDouble() : screen_list{plain_screen(Frame{0, 0, 1920, 1080}, 32)} {}

Result<std::shared_ptr<Panel>> PanelsDouble::make_panel(shell::Window& window, const PanelStyle& style) {
    if (make_panel_failure) {
        return fail(*make_panel_failure);
    }
    auto made = std::make_shared<PanelDouble>(*this, window.label(), style);
    panels_[window.label()] = made;
    return made;
}

Result<std::shared_ptr<Panel>> PanelsDouble::make_image_panel(const std::string& label, Frame frame,
                                                              Image image, const PanelStyle& style) {
    if (make_panel_failure) {
        return fail(*make_panel_failure);
    }
    auto made = std::make_shared<PanelDouble>(*this, label, style);
    made->current = frame;
    made->image = std::move(image);
    panels_[label] = made;
    return made;
}

std::shared_ptr<Panel> PanelsDouble::panel(std::string_view label) {
    return fake_panel(label);
}

std::shared_ptr<PanelDouble> PanelsDouble::fake_panel(std::string_view label) {
    auto found = panels_.find(label);
    return found == panels_.end() ? nullptr : found->second;
}

void PanelsDouble::snapshot(shell::Window& window, std::function<void(Result<Image>)> done) {
    snapshots_taken.push_back(window.label());
    // The answer is copied now, so changing snapshot_answer afterwards affects later requests
    // only. Queued as a timer, it runs within the next advance and not inside this call.
    after(std::chrono::nanoseconds{0},
          [answer = snapshot_answer, done = std::move(done)]() mutable { done(std::move(answer)); });
}

Cancel PanelsDouble::watch_pointer(std::function<void(const PointerEvent&)> on_event) {
    Cancel cancel = watchers_.add(std::move(on_event));
    // The weak pointer expires with the double, so a Cancel kept longer does nothing instead of
    // reaching into destroyed watchers.
    return [cancel = std::move(cancel), alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            cancel();
        }
    };
}

void PanelsDouble::move_pointer(DesktopPoint to) {
    pointer_at = to;
    watchers_.tell({PointerEvent::Kind::move, 0, to});
}

void PanelsDouble::press(int button) {
    watchers_.tell({PointerEvent::Kind::press, button, pointer_at});
}

void PanelsDouble::release(int button) {
    watchers_.tell({PointerEvent::Kind::release, button, pointer_at});
}

Cancel PanelsDouble::after(std::chrono::nanoseconds delay, std::function<void()> task) {
    std::lock_guard lock(timers_mutex_);
    const std::uint64_t id = next_id_++;
    // A negative delay counts as zero; the timer is then due at the present time and still waits
    // for advance.
    timers_.push_back(Timer{id, now_ + std::max(delay, std::chrono::nanoseconds{0}), std::move(task)});
    return [this, id, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) {
            return;
        }
        std::lock_guard cancelling(timers_mutex_);
        std::erase_if(timers_, [id](const Timer& timer) { return timer.id == id; });
    };
}

std::size_t PanelsDouble::pending_timers() const {
    std::lock_guard lock(timers_mutex_);
    return timers_.size();
}

std::optional<PanelsDouble::Timer> PanelsDouble::take_due_timer(std::chrono::nanoseconds until) {
    std::lock_guard lock(timers_mutex_);
    // The earliest due; of equal ones the first set.
    auto earliest = std::ranges::min_element(timers_, [](const Timer& a, const Timer& b) {
        return a.due < b.due || (a.due == b.due && a.id < b.id);
    });
    if (earliest == timers_.end() || earliest->due > until) {
        return std::nullopt;
    }
    // Moved out and erased under the lock, but run by the caller after the lock is released. A
    // task can therefore set or cancel timers without locking the same mutex twice.
    Timer due = std::move(*earliest);
    timers_.erase(earliest);
    return due;
}

Cancel PanelsDouble::add_tick(std::function<bool(std::chrono::nanoseconds)> tick) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(timers_mutex_);
        id = next_id_++;
    }
    ticks_.push_back(Tick{id, std::move(tick)});
    return [this, id, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            std::erase_if(ticks_, [id](const Tick& kept) { return kept.id == id; });
        }
    };
}

void PanelsDouble::run_frame(std::chrono::nanoseconds frame_time) {
    // Works from a copy of the ids because ticks may add or cancel ticks. One cancelled during the
    // frame is skipped, one added starts with the next frame.
    std::vector<std::uint64_t> ids;
    for (const Tick& tick : ticks_) {
        ids.push_back(tick.id);
    }
    for (std::uint64_t id : ids) {
        auto found = std::ranges::find(ticks_, id, &Tick::id);
        if (found == ticks_.end()) {
            continue;
        }
        // A copy, since a tick that cancels itself erases the stored function while it is running.
        auto tick = found->tick;
        if (!tick(frame_time)) {
            std::erase_if(ticks_, [id](const Tick& kept) { return kept.id == id; });
        }
    }
}

void PanelsDouble::advance(std::chrono::nanoseconds by) {
    const std::chrono::nanoseconds target = now_ + by;
    while (true) {
        // The first multiple of the interval after now. Advancing from 0 by 40 ms visits frames at
        // 16,666,667 and 33,333,334 ns; the next, 50,000,001, lies past the target, so the loop
        // ends and the clock is set to 40 ms.
        const std::chrono::nanoseconds next_frame = (now_ / kDoubleFrameInterval + 1) * kDoubleFrameInterval;
        const std::chrono::nanoseconds frame_limit = std::min(next_frame, target);
        if (auto timer = take_due_timer(frame_limit)) {
            // The clock shows the due time while the task runs, so timers it sets count from
            // there. One set with no delay still runs in this advance; a task that keeps setting
            // such timers would never let the loop end.
            now_ = std::max(now_, timer->due);
            timer->task();
            continue;
        }
        if (next_frame > target) {
            break;
        }
        now_ = next_frame;
        run_frame(now_);
    }
    now_ = target;
}

}  // namespace tarvik::platform
