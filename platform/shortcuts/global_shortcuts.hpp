#pragma once

#include <expected>
#include <functional>
#include <string>

#include "platform/base/result/result.hpp"
#include "platform/shortcuts/key_chord.hpp"

namespace tarvik::platform {

enum class ShortcutState { kPressed, kReleased };

// Called for every press and release of a registered chord, with the chord as it was registered. A held
// chord gives one press and one release: the keyboard's auto-repeat is not passed on.
using ShortcutHandler = std::function<void(const KeyChord&, ShortcutState)>;

// System-wide shortcuts of this program. One handler, given when the service is made, receives every event,
// on the thread that runs the default GLib main context (the main thread). register_chord, unregister_chord
// and is_registered may be called from any thread, also from inside the handler; each blocks until the
// display server has answered.
class GlobalShortcuts {
  public:
    virtual ~GlobalShortcuts() = default;

    // Success when the system accepted the chord for this program; "not accepted" when it refused (another
    // program holds it); another text when the chord cannot be grabbed at all. Registering a chord this
    // program already holds succeeds and changes nothing.
    virtual Result<void> register_chord(const KeyChord& chord) = 0;
    // Releases the chord if this program holds it; failures are ignored.
    virtual void unregister_chord(const KeyChord& chord) = 0;
    virtual bool is_registered(const KeyChord& chord) = 0;
};

inline constexpr std::string_view kShortcutNotAccepted = "not accepted";

}  // namespace tarvik::platform
