#pragma once

#include <memory>
#include <string>

#include "platform/base/result/result.hpp"
#include "platform/shell/plugin.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tarvik::platform {

// The shell's global-shortcut plug-in, and the service the program registers its shortcuts with. It has no
// page commands. Its set-up connects to the X display (main thread); from then on every press and release of
// a registered chord reaches the handler given here, on the main thread. Without a display the program still
// starts, and every registration fails with the connection's error.
class GlobalShortcutsPlugin final : public shell::Plugin, public GlobalShortcuts {
  public:
    explicit GlobalShortcutsPlugin(ShortcutHandler handler) : handler_(std::move(handler)) {}

    std::string_view name() const override { return "global-shortcut"; }
    Result<void> setup(shell::App& app) override;

    Result<void> register_chord(const KeyChord& chord) override;
    void unregister_chord(const KeyChord& chord) override;
    bool is_registered(const KeyChord& chord) override;

  private:
    ShortcutHandler handler_;
    std::unique_ptr<GlobalShortcuts> service_;
    std::string unavailable_ = "global shortcuts are not set up yet";
};

}  // namespace tarvik::platform
