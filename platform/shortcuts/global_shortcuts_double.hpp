#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/result/result.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tarvik::platform {

// In-memory double of the global shortcuts for tests: chords "held by another program" are refused with
// "not accepted"; press() and release() call the handler on the caller's thread, only for registered chords.
class GlobalShortcutsDouble final : public GlobalShortcuts {
  public:
    explicit GlobalShortcutsDouble(ShortcutHandler handler);

    Result<void> register_chord(const KeyChord& chord) override;
    void unregister_chord(const KeyChord& chord) override;
    bool is_registered(const KeyChord& chord) override;

    void hold_elsewhere(const KeyChord& chord);
    void stop_holding_elsewhere(const KeyChord& chord);
    void press(const KeyChord& chord);
    void release(const KeyChord& chord);
    // "register <id>", "unregister <id>" in call order (is_registered is not logged).
    std::vector<std::string> calls() const;

  private:
    void deliver(const KeyChord& chord, ShortcutState state);

    ShortcutHandler handler_;
    mutable std::mutex mutex_;
    std::vector<KeyChord> registered_;
    std::vector<KeyChord> held_elsewhere_;
    std::vector<std::string> calls_;
};

}  // namespace tarvik::platform
