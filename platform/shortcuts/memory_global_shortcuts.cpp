/*
 * Keeps chords in plain in-memory lists and passes simulated presses and releases straight to the
 * handler, without asking a window system. One mutex guards the registered chords, the chords
 * marked as held elsewhere and the log of calls. A chord held elsewhere is refused by registration
 * until the hold is lifted.
 */
#include "platform/shortcuts/memory_global_shortcuts.hpp"

#include <algorithm>

namespace tarvik::platform {

MemoryGlobalShortcuts::MemoryGlobalShortcuts(ShortcutHandler handler) : handler_(std::move(handler)) {}

std::expected<void, std::string> MemoryGlobalShortcuts::register_chord(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    calls_.push_back("register " + std::to_string(chord.id));
    // The attempt is already logged at this point, so a refused registration still shows up in
    // calls().
    if (std::ranges::find(held_elsewhere_, chord) != held_elsewhere_.end()) {
        return std::unexpected(std::string(kShortcutNotAccepted));
    }
    // Registering a chord again succeeds and leaves the single entry in place.
    if (std::ranges::find(registered_, chord) == registered_.end()) {
        registered_.push_back(chord);
    }
    return {};
}

void MemoryGlobalShortcuts::unregister_chord(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    calls_.push_back("unregister " + std::to_string(chord.id));
    std::erase(registered_, chord);
}

bool MemoryGlobalShortcuts::is_registered(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    return std::ranges::find(registered_, chord) != registered_.end();
}

void MemoryGlobalShortcuts::hold_elsewhere(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    held_elsewhere_.push_back(chord);
}

void MemoryGlobalShortcuts::stop_holding_elsewhere(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    std::erase(held_elsewhere_, chord);
}

void MemoryGlobalShortcuts::press(const KeyChord& chord) {
    deliver(chord, ShortcutState::kPressed);
}

void MemoryGlobalShortcuts::release(const KeyChord& chord) {
    deliver(chord, ShortcutState::kReleased);
}

std::vector<std::string> MemoryGlobalShortcuts::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void MemoryGlobalShortcuts::deliver(const KeyChord& chord, ShortcutState state) {
    // is_registered gives the mutex back before the handler runs, so the handler may itself
    // register or unregister chords.
    if (is_registered(chord)) {
        handler_(chord, state);
    }
}

}  // namespace tarvik::platform
