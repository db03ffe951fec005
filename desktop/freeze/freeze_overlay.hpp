#pragma once
// The freeze overlay: a full-screen panel over the screen under the pointer that shows the freeze page, made
// by `freeze_show` and faded out and destroyed by `freeze_hide`.
//
// Threads: `show` runs on a command worker and holds the freeze lock while it emits, builds the window (on
// the main thread, waiting for it) and posts the main-thread step; nothing on the main thread takes that
// lock. `hide` and every later step run on the main thread. The "showing" flag records the last request; each
// delayed step (making the panel, the refresh, the end of a fade) reads it when it runs, and acts only on the
// overlay it was made for, known by the serial its window got when it was created, so a step left over from
// an earlier window never touches a newer one.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/base/json/value.hpp"
#include "platform/base/result/result.hpp"
#include "platform/base/sync/poison_mutex.hpp"
#include "platform/panels/panels.hpp"
#include "platform/shell/app.hpp"

namespace tarvik::freeze {

inline constexpr const char* kFreezeLabel = "freeze";
inline constexpr const char* kFreezePoisoned = "the freeze is poisoned";

inline constexpr std::chrono::milliseconds kFadeInNew{450};
inline constexpr std::chrono::milliseconds kFadeInAgain{250};
inline constexpr std::chrono::milliseconds kFadeOut{250};

// The options of the freeze window: hidden until its panel is shown, transparent, undecorated, above other
// windows, out of the task bar, sharing the main window's web process, and the view in its page's global.
shell::WindowOptions freeze_window_options(const std::string& title, std::string init_script);

// The screen the overlay covers: the first whose frame holds `pointer`, every edge counting as inside (so the
// first of two screens wins a point on their shared edge), else the first screen; null when there is none.
const platform::Screen* overlay_screen(std::span<const platform::Screen> screens,
                                       platform::DesktopPoint pointer);

// One freeze window and what the main thread keeps of it.
struct Overlay {
    std::uint64_t serial = 0;
    std::shared_ptr<shell::Window> window;
    std::shared_ptr<platform::Panel> panel;  // once shown
    double opacity = 0;                      // as last set
    std::uint64_t fade = 0;                  // the running fade's number; a newer fade stops older ones
    std::optional<std::chrono::nanoseconds> fade_start;  // the frame time of its first frame
    platform::Cancel stop_ticks;
    platform::Cancel stop_timer;
};

class FreezeOverlay : public std::enable_shared_from_this<FreezeOverlay> {
  public:
    // `app` and `panels` outlive the overlay; `title` is the window's title (the product's name).
    static std::shared_ptr<FreezeOverlay> make(shell::App& app, platform::Panels& panels, std::string title);

    // `freeze_show`, on a worker thread: creates the window with `view` in its page's global and posts the
    // step that shows it, or sends an existing window "freeze://view" and fades it back in. Errors: "the
    // freeze is poisoned", the shell's.
    Result<void> show(const json::Value& view);

    // `freeze_hide`, on the main thread: fades a shown overlay out and destroys it afterwards; destroys a
    // window not yet shown at once. Errors: the shell's, when destroying at once fails.
    Result<void> hide();

    // Test views; main thread.
    [[nodiscard]] bool showing() const { return showing_.load(); }
    [[nodiscard]] std::optional<std::uint64_t> current_serial() const;

  private:
    struct Unguarded {};

    FreezeOverlay(shell::App& app, platform::Panels& panels, std::string title)
        : app_(app), panels_(panels), title_(std::move(title)) {}

    // The window's serial when it was created, none when an existing one was sent the view.
    Result<std::optional<std::uint64_t>> show_on_main(const std::string& view_json);
    Overlay* overlay(std::uint64_t serial);
    void make_panel(std::uint64_t serial);
    Result<void> show_panel(Overlay& overlay);
    void refresh();
    void fade(Overlay& overlay, double to, std::chrono::nanoseconds duration, bool close_after);
    void stop_fade(Overlay& overlay);
    void fade_done(std::uint64_t serial, std::uint64_t fade);
    Result<void> close();

    shell::App& app_;
    platform::Panels& panels_;
    const std::string title_;
    platform::PoisonMutex<Unguarded> lock_;
    std::atomic<bool> showing_ = false;
    // Main thread only.
    std::uint64_t last_serial_ = 0;
    std::optional<Overlay> current_;
};

}  // namespace tarvik::freeze
