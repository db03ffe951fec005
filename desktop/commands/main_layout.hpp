#pragma once
// The main window's three shapes (the ordinary full window, a strip along the right edge of the screen, a
// small floating window in the bottom right corner) and its full-bleed look.
//
// Frames are outer frames (title bar and borders included) in logical pixels, as GDK gives monitors and
// positions; GDK's work areas are logical already, so no scale factor is divided out here.

#include <expected>
#include <string>

#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"
#include "platform/base/sync/poison_mutex.hpp"
#include "platform/shell/app.hpp"

namespace tarvik::commands {

enum class MainLayout { full, side, mini };

// The layout by the page's name for it: "full", "side" or "mini".
Result<MainLayout> read_main_layout(json::Value&& value);

inline constexpr shell::Size kMiniMinimum{320, 400};
inline constexpr shell::Size kFullMinimum{820, 560};
inline constexpr shell::Size kFullUnsaved{1100, 720};

// The frame of the side or mini layout on a monitor's work area: mini sits 16 px in from the bottom right
// corner, at most 360 x 520; side fills the right edge, at most 388 wide.
shell::Rect layout_frame(MainLayout layout, const shell::Rect& work_area);

// `frame` moved (and if need be shrunk) into the work area: nothing of it off the screen's usable part.
shell::Rect fit_in_work_area(const shell::Rect& frame, const shell::Rect& work_area);

// main_layout. Leaving the full layout keeps the window's frame; coming back restores exactly that frame (or
// 1100 x 720 centred when none is kept), moved into the work area where it had left it. On X11 the full-bleed
// look takes the window manager's frame off and puts it back around the window, so what is kept is the
// window's own size and the frame's corner: the frame comes back exactly once the look is off again. Errors:
// "no main window", "poisoned lock: another task failed inside", "no screen", or the first failed window
// operation's text (the layout then stays the one last applied, with the operations before it in effect).
//
// Threads: the main thread; the memory has a lock of its own, held across the window operations.
class MainLayouts {
  public:
    explicit MainLayouts(shell::App& app) : app_(app) {}

    Result<void> apply(MainLayout layout);

  private:
    // The window when it last left full: its frame's corner, its own size and what the frame added to it.
    struct KeptFrame {
        shell::Point position;
        shell::Size inner;
        shell::Size decorations;
    };
    struct Memory {
        std::optional<KeptFrame> kept;
        MainLayout current = MainLayout::full;
    };

    Result<void> apply_locked(shell::Window& window, Memory& memory, MainLayout layout);
    Result<void> restore(shell::Window& window, const KeptFrame& kept);
    Result<void> centre_unsaved(shell::Window& window);

    shell::App& app_;
    platform::PoisonMutex<Memory> memory_;
};

// main_full_bleed. On X11 there is no title bar that the page can draw beneath: on, the window drops the
// window manager's frame and its title; off, it has both back. Errors: "no main window" or the failed window
// operation's text.
Result<void> set_main_full_bleed(shell::App& app, bool on);

}  // namespace tarvik::commands
