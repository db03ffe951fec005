// Lecture keys: the grammar of chord texts such as "Mod+Shift+Space", their parsed form, and the rule that
// picks the two chords of a lecture.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"
#include "platform/shortcuts/key_chord.hpp"

namespace tarvik::recorder {

// The chord vocabulary is the global-shortcut service's own.
namespace modifier = platform::modifier;
namespace key_code = platform::key_code;
using KeyChord = platform::KeyChord;

// "Mod+Alt+Space" and "Mod+Alt+KeyH": Mod is Super here, and GNOME holds Super+Shift+Space (the previous
// input source); neither GNOME nor KDE Plasma binds Super+Alt with Space or H. The web UI has the same pair.
inline constexpr KeyChord kDefaultAssistChord =
    KeyChord::make(modifier::kMod | modifier::kAlt, key_code::kSpace);
inline constexpr KeyChord kDefaultTuckChord =
    KeyChord::make(modifier::kMod | modifier::kAlt, key_code::kKeyA + 7);

// Parses a chord text; the error is "not a lecture key: " followed by the whole text.
Result<KeyChord> parse_lecture_key(std::string_view text);

// True exactly for "F1" ... "F12", the only keys that may go with a single modifier.
bool is_plain_function_key(std::string_view key);

struct LectureKeys {
    std::string assist;
    std::string tuck;
};

struct ChordPair {
    KeyChord assist;
    KeyChord tuck;
};

// The chords a lecture registers: defaults for absent or unparsable texts, and never the same chord twice.
ChordPair choose_lecture_chords(const std::optional<LectureKeys>& keys);

}  // namespace tarvik::recorder
