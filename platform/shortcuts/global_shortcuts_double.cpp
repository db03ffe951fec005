#include "platform/shortcuts/global_shortcuts_double.hpp"

#include <algorithm>

namespace tarvik::platform {

GlobalShortcutsDouble::GlobalShortcutsDouble(ShortcutHandler handler) : handler_(std::move(handler)) {}

Result<void> GlobalShortcutsDouble::register_chord(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    calls_.push_back("register " + std::to_string(chord.id));
    if (std::ranges::find(held_elsewhere_, chord) != held_elsewhere_.end()) {
        return std::unexpected(std::string(kShortcutNotAccepted));
    }
    if (std::ranges::find(registered_, chord) == registered_.end()) {
        registered_.push_back(chord);
    }
    return {};
}

void GlobalShortcutsDouble::unregister_chord(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    calls_.push_back("unregister " + std::to_string(chord.id));
    std::erase(registered_, chord);
}

bool GlobalShortcutsDouble::is_registered(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    return std::ranges::find(registered_, chord) != registered_.end();
}

void GlobalShortcutsDouble::hold_elsewhere(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    held_elsewhere_.push_back(chord);
}

void GlobalShortcutsDouble::stop_holding_elsewhere(const KeyChord& chord) {
    std::lock_guard lock(mutex_);
    std::erase(held_elsewhere_, chord);
}

void GlobalShortcutsDouble::press(const KeyChord& chord) {
    deliver(chord, ShortcutState::kPressed);
}

void GlobalShortcutsDouble::release(const KeyChord& chord) {
    deliver(chord, ShortcutState::kReleased);
}

std::vector<std::string> GlobalShortcutsDouble::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void GlobalShortcutsDouble::deliver(const KeyChord& chord, ShortcutState state) {
    if (is_registered(chord)) {
        handler_(chord, state);
    }
}

}  // namespace tarvik::platform
