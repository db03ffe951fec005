#pragma once
// The mascot panel: the hidden "mascot" web-view window made a floating panel at start-up, and the commands
// that show, hide, drag and place the island and open, fit and close the card panel below it.
//
// Every operation runs on the main thread, so the state below takes no lock: the page commands are
// main-thread commands, the panels service runs its timers and pointer watches on the main loop, and the main
// window's flight reads notch_layout() only there. Delayed steps (the tuck after a hide, the settles of a
// shrinking fit and of a close at the top anchor) run as timers of the panels service; each carries the
// generation its command produced (`shows` or `folds`) and does nothing when a later command changed it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "desktop/mascot/hover.hpp"
#include "desktop/mascot/mascot_arguments.hpp"
#include "desktop/mascot/placement.hpp"
#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"
#include "platform/panels/panels.hpp"
#include "platform/shell/app.hpp"

namespace tarvik::mascot {

inline constexpr const char* kMascotLabel = "mascot";

inline constexpr std::chrono::nanoseconds kTuckDelay{360'000'000};
inline constexpr std::chrono::nanoseconds kFitSettle{580'000'000};
inline constexpr std::chrono::nanoseconds kCloseSettle{300'000'000};

// The options of the mascot's web-view window: hidden, transparent, undecorated, above other windows on
// every desktop, out of the task bar, never focused, sharing the main window's web process.
shell::WindowOptions mascot_window_options(const std::string& product_name);

// A card panel's size: its body height and size code (kNoPanel for none).
struct PanelSlot {
    double height = 0;
    std::uint8_t code = kNoPanel;
    bool operator==(const PanelSlot&) const = default;
};

// The requested, applied and peak panels.
struct PanelSlots {
    std::optional<PanelSlot> requested;
    std::optional<PanelSlot> applied;
    std::optional<PanelSlot> peak;
};

// Where the island is and what was last placed and published.
struct Placed {
    std::optional<double> at;
    std::optional<double> down;
    Look look = Look::notch;
    std::optional<IslandPosition> drag;  // the drag's start, while the pill is dragged
    std::optional<ScreenGeometry> geometry;
    std::optional<PlacementView> view;
    double panel_height = 0;
    std::uint8_t panel_size = kNoPanel;
    Anchor anchor = Anchor::notch;
};

class Mascot {
  public:
    // `app` and `panels` outlive the mascot.
    Mascot(shell::App& app, platform::Panels& panels) : app_(app), panels_(panels) {}

    // The window's set-up and the island's commands (mascot.cpp).

    // Creates the hidden mascot window and makes it a panel. Errors: the shell's or the panels service's.
    Result<void> set_up(const std::string& product_name);

    Result<void> show(Anchor anchor, std::optional<Spot> spot);
    Result<void> hide();
    // {"x", "y"}, or null when nothing moved.
    Result<std::string> slide(double dx, double dy);
    // {"at", "down"}.
    Result<std::string> slide_end();
    // The published placement, or null.
    Result<std::string> placement();

    // The card panel below the island (mascot_card_panel.cpp).
    Result<void> panel_open(const PageSize& size);
    Result<void> panel_fit(double body, const PageSize& size);
    Result<void> panel_close();

    // The island's place (mascot_frame.cpp).

    // The island's layout on the notch screen whatever the anchor, from the stored spot and look, with the
    // cached visible frame while that screen is unchanged; the main window's flight aims there. Errors:
    // "no screen".
    Result<IslandLayout> notch_layout();

    // Places the island with a panel of `code` (kNoPanel: none) and `body` height; answers the placement the
    // page would draw.
    Result<PlacementView> place(std::uint8_t code, double body);

    // Test views.
    [[nodiscard]] std::uint64_t shows() const { return shows_; }
    [[nodiscard]] std::uint64_t folds() const { return folds_; }
    PanelSlots panel_slots();
    [[nodiscard]] bool monitoring() const { return monitors_.has_value(); }
    [[nodiscard]] std::optional<UpRect> hit() const;

  private:
    struct Monitors {
        HoverState hover;
        UpRect window;
        platform::Cancel stop_watching;
    };

    // The window's frame (mascot_frame.cpp).
    Result<ScreenGeometry> read_geometry(Anchor anchor);
    Result<void> apply_frame(const Placed& placed, const IslandLayout& layout);

    // The click area and the pointer watch (mascot_click_area.cpp).
    void refresh_monitors(platform::Panel& panel, UpRect window, UpRect hit, bool dragging, bool panel_open);
    void remove_monitors();
    void on_pointer(const platform::PointerEvent& event);
    void show_hover(std::optional<bool> changed);

    // The card panel's delayed steps (mascot_card_panel.cpp).
    void settle_fit(std::uint64_t generation, PanelSlot fitted);
    void settle_close(std::uint64_t generation);

    shell::App& app_;
    platform::Panels& panels_;
    std::uint64_t shows_ = 0;
    std::uint64_t folds_ = 0;
    Placed placed_;
    PanelSlots slots_;
    std::optional<Monitors> monitors_;
    // Pointer events reach the mascot through this, so a watch that outlives the mascot calls nothing.
    std::shared_ptr<Mascot*> self_ = std::make_shared<Mascot*>(this);
};

}  // namespace tarvik::mascot
