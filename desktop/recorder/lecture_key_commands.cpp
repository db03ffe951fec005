#include "desktop/recorder/lecture_key_commands.hpp"

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/live_requests.hpp"
#include "platform/log/log.hpp"

namespace tarvik::recorder {

namespace {

constexpr platform::Log log("recorder");

bool register_chord(LectureParts& parts, const KeyChord& chord) {
    return parts.app.shortcuts->register_chord(chord).has_value();
}

// Releases the registered chords that the new pair replaces and stores the new pair; registers nothing.
void release_replaced(LectureParts& parts, const ChordPair& keys) {
    if (parts.assist_registered && keys.assist != parts.assist_chord) {
        parts.app.shortcuts->unregister_chord(parts.assist_chord);
        parts.assist_registered = false;
    }
    if (parts.tuck_registered && keys.tuck != parts.tuck_chord) {
        parts.app.shortcuts->unregister_chord(parts.tuck_chord);
        parts.tuck_registered = false;
    }
    parts.assist_chord = keys.assist;
    parts.tuck_chord = keys.tuck;
}

// Tries once more each chord that is not registered, assist first.
void register_missing(LectureParts& parts) {
    if (!parts.assist_registered) {
        parts.assist_registered = register_chord(parts, parts.assist_chord);
    }
    if (!parts.tuck_registered) {
        parts.tuck_registered = register_chord(parts, parts.tuck_chord);
    }
}

// The live swap: both new chords or both old ones, never a mix and never neither.
Result<void> swap_live_keys(LectureParts& parts, const ChordPair& keys) {
    const ChordPair old{parts.assist_chord, parts.tuck_chord};
    const bool assist_changed = keys.assist != old.assist;
    const bool tuck_changed = keys.tuck != old.tuck;
    release_replaced(parts, keys);
    if (assist_changed) {
        parts.assist_registered = register_chord(parts, keys.assist);
    }
    if (tuck_changed) {
        parts.tuck_registered = register_chord(parts, keys.tuck);
    }
    const bool swapped =
        (!assist_changed || parts.assist_registered) && (!tuck_changed || parts.tuck_registered);
    if (swapped) {
        register_missing(parts);
        return {};
    }
    // Release the new chords that did register, unless one of them is an old chord about to come back
    // (a swap of the two keys): releasing it would leave that key with neither role.
    if (assist_changed && parts.assist_registered && keys.assist != old.tuck) {
        parts.app.shortcuts->unregister_chord(keys.assist);
    }
    if (tuck_changed && parts.tuck_registered && keys.tuck != old.assist) {
        parts.app.shortcuts->unregister_chord(keys.tuck);
    }
    parts.assist_chord = old.assist;
    parts.tuck_chord = old.tuck;
    parts.assist_registered = parts.app.shortcuts->is_registered(old.assist);
    parts.tuck_registered = parts.app.shortcuts->is_registered(old.tuck);
    register_missing(parts);
    return fail(std::string(kKeysRefused));
}

enum class KeyAction { none, assist, tuck };

}  // namespace

Result<void> keys_set(const RecorderApp& app, const LectureKeys& keys) {
    auto assist = parse_lecture_key(keys.assist);
    if (!assist) {
        return fail(std::move(assist.error()));
    }
    auto tuck = parse_lecture_key(keys.tuck);
    if (!tuck) {
        return fail(std::move(tuck.error()));
    }
    if (*assist == *tuck) {
        return fail("the two lecture keys are the same");
    }
    const std::shared_ptr<AppState> app_state = app.state.lock();
    if (!app_state) {
        return fail("the recorder has shut down");
    }
    auto state = app_state->capture_state.lock();
    if (state.poisoned()) {
        return fail(std::string(kCaptureStatePoisoned));
    }
    if (auto* starting = std::get_if<SlotStarting>(&state->slot)) {
        starting->pending_keys = ChordPair{*assist, *tuck};
    } else if (auto* live = std::get_if<SlotLive>(&state->slot)) {
        return swap_live_keys(live->session.parts(), ChordPair{*assist, *tuck});
    }
    return {};
}

Result<bool> keys_try(platform::GlobalShortcuts& shortcuts, std::string_view chord) {
    auto parsed = parse_lecture_key(chord);
    if (!parsed) {
        return fail(std::move(parsed.error()));
    }
    if (shortcuts.is_registered(*parsed)) {
        return true;
    }
    if (!shortcuts.register_chord(*parsed)) {
        return false;
    }
    shortcuts.unregister_chord(*parsed);
    return true;
}

void apply_pending_keys(LectureParts& parts, const ChordPair& keys) {
    release_replaced(parts, keys);
    register_missing(parts);
}

void on_lecture_key(const RecorderApp& app, const KeyChord& chord, platform::ShortcutState state) {
    if (state != platform::ShortcutState::kPressed) {
        return;
    }
    const std::shared_ptr<AppState> app_state = app.state.lock();
    if (!app_state) {
        return;
    }
    KeyAction action = KeyAction::none;
    {
        auto locked = app_state->capture_state.lock();
        if (locked.poisoned()) {
            return;
        }
        if (const auto* live = std::get_if<SlotLive>(&locked->slot)) {
            const LectureParts& parts = live->session.parts();
            if (chord == parts.assist_chord) {
                action = parts.assist_registered ? KeyAction::assist : KeyAction::none;
            } else if (chord == parts.tuck_chord) {
                action = parts.tuck_registered ? KeyAction::tuck : KeyAction::none;
            }
        }
    }
    if (action == KeyAction::assist) {
        log.if_failed(platform::LogLevel::warning, "ask for help from the lecture key", request_assist(app));
    } else if (action == KeyAction::tuck) {
        log.if_failed(platform::LogLevel::warning, "tuck the mascot away from the lecture key",
                      app.events->emit_to("mascot", "mascot://tuck", "null"));
    }
}

}  // namespace tarvik::recorder
