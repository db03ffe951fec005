// Lecture keys: the grammar of chord texts such as "Mod+Shift+Space", their parsed form, and the rule that
// picks the two chords of a lecture.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::recorder {

namespace modifier {
inline constexpr std::uint32_t kAlt = 0x1;
inline constexpr std::uint32_t kCtrl = 0x8;
inline constexpr std::uint32_t kShift = 0x200;
inline constexpr std::uint32_t kMod = 0x2000;  // the Super key on Linux
}  // namespace modifier

// Key codes follow the order of the W3C UI Events key codes.
namespace key_code {
inline constexpr std::uint8_t kDigit0 = 5;  // ... kDigit0 + 9 for "Digit9"
inline constexpr std::uint8_t kKeyA = 19;   // ... kKeyA + 25 for "KeyZ"
inline constexpr std::uint8_t kSpace = 62;
inline constexpr std::uint8_t kF1 = 160;  // ... kF1 + 11 for "F12"
}  // namespace key_code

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

inline constexpr KeyChord kDefaultAssistChord =
    KeyChord::make(modifier::kMod | modifier::kShift, key_code::kSpace);
inline constexpr KeyChord kDefaultTuckChord =
    KeyChord::make(modifier::kMod | modifier::kShift, key_code::kKeyA + 7);

// Parses a chord text; the error is "not a lecture key: " followed by the whole text.
std::expected<KeyChord, std::string> parse_lecture_key(std::string_view text);

// True exactly for "F1" ... "F12", the only keys that may go with a single modifier.
bool is_plain_function_key(std::string_view key);

struct LectureKeyTexts {
    std::string assist;
    std::string tuck;
};

struct ChordPair {
    KeyChord assist;
    KeyChord tuck;
};

// The chords a lecture registers: defaults for absent or unparsable texts, and never the same chord twice.
ChordPair choose_lecture_chords(const std::optional<LectureKeyTexts>& keys);

}  // namespace tarvik::recorder
