#pragma once

#include <cstdint>

namespace tarvik::platform {

// Modifier bits of a chord.
namespace modifier {
inline constexpr std::uint32_t kAlt = 0x1;
inline constexpr std::uint32_t kCtrl = 0x8;
inline constexpr std::uint32_t kShift = 0x200;
inline constexpr std::uint32_t kMod = 0x2000;  // the Super (logo) key on Linux
}  // namespace modifier

// Key codes follow the order of the W3C UI Events key codes.
namespace key_code {
inline constexpr std::uint8_t kDigit0 = 5;  // ... kDigit0 + 9 for "Digit9"
inline constexpr std::uint8_t kKeyA = 19;   // ... kKeyA + 25 for "KeyZ"
inline constexpr std::uint8_t kSpace = 62;
inline constexpr std::uint8_t kF1 = 160;  // ... kF1 + 11 for "F12"
}  // namespace key_code

// A system-wide shortcut: modifier bits and one key. Equal when all three fields are.
struct KeyChord {
    std::uint32_t modifiers = 0;
    std::uint32_t id =
        0;  // modifiers * 65536 + code: how the shortcut service and its handler know the chord
    std::uint8_t code = 0;

    static constexpr KeyChord make(std::uint32_t modifiers, std::uint8_t code) {
        return KeyChord{modifiers, modifiers * 65536U + code, code};
    }
    bool operator==(const KeyChord&) const = default;
};

}  // namespace tarvik::platform
