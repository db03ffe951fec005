// The lecture keys after a lecture has started: the commands that change or try them, the install step's
// pending pair, and the handler that every press of a registered lecture key reaches.
//
// Threads: all of it runs on the main thread (the shortcut service calls its handler there), so a key press
// never interleaves with a swap. keys_set and apply_pending_keys call the global-shortcut service with
// AppState's lock held; on_lecture_key releases the lock before it acts.
#pragma once

#include <string_view>

#include "desktop/recorder/lecture_keys.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "desktop/recorder/recorder_session.hpp"

namespace tarvik::recorder {

inline constexpr std::string_view kKeysRefused = "another app has those keys";

// Parses both chords ("not a lecture key: ..."), refuses a pair of equal chords ("the two lecture keys are
// the same"), then: idle, nothing more; starting, the pair waits for the install; live, the registered keys
// are swapped at once. A swap the system refuses in part ends with both old chords back and registered as
// far as the system allows, and answers "another app has those keys".
Result<void> keys_set(const RecorderApp& app, const LectureKeys& keys);

// Whether the chord can be a lecture key now: held by this program already, or registered and released
// again at once. "not a lecture key: ..." for a text that does not parse.
Result<bool> keys_try(platform::GlobalShortcuts& shortcuts, std::string_view chord);

// Keys changed while the lecture was starting, applied to the session being installed: changed registered
// chords are released, then every unregistered chord is tried once. Nothing is rolled back.
void apply_pending_keys(LectureParts& parts, const ChordPair& keys);

// The global-shortcut handler: a press of the live lecture's assist key asks for assist (errors dropped);
// of its tuck key, tells the mascot window "mascot://tuck". Releases, other chords and keys pressed while no
// lecture is live do nothing.
void on_lecture_key(const RecorderApp& app, const KeyChord& chord, platform::ShortcutState state);

}  // namespace tarvik::recorder
