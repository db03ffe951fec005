#pragma once

#include <cstdint>

namespace tarvik::platform {

// Modifier bits of a chord.
inline constexpr std::uint32_t kModifierAlt = 0x1;
inline constexpr std::uint32_t kModifierCtrl = 0x8;
inline constexpr std::uint32_t kModifierShift = 0x200;
inline constexpr std::uint32_t kModifierSuper = 0x2000;  // "Mod": the Super (logo) key here

// Key codes, numbered in the order of the W3C UI Events key codes.
inline constexpr std::uint8_t kKeyDigit0 = 5;  // Digit0 ... Digit9: 5 ... 14
inline constexpr std::uint8_t kKeyA = 19;      // KeyA ... KeyZ: 19 ... 44
inline constexpr std::uint8_t kKeySpace = 62;
inline constexpr std::uint8_t kKeyF1 = 160;  // F1 ... F12: 160 ... 171

// A global shortcut: modifier bits and one key. `id` is modifiers << 16 | code, the number by which the
// shortcut is known; two chords are equal when all three fields are.
struct KeyChord {
    std::uint32_t modifiers = 0;
    std::uint32_t id = 0;
    std::uint8_t code = 0;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

constexpr KeyChord make_key_chord(std::uint32_t modifiers, std::uint8_t code) {
    return KeyChord{modifiers, (modifiers << 16) | code, code};
}

}  // namespace tarvik::platform
