#include "desktop/recorder/lecture_keys.hpp"

#include <gtest/gtest.h>

namespace tarvik::recorder {
namespace {

TEST(ParseLectureKey, AcceptedChords) {
    const struct {
        const char* text;
        std::uint32_t modifiers;
        std::uint8_t code;
    } cases[] = {
        {"Mod+Shift+KeyH", 0x2200, 26},
        {"Shift+Mod+KeyH", 0x2200, 26},
        {"Mod+Shift+Space", 0x2200, 62},
        {"Alt+F5", 0x1, 164},
        {"Ctrl+F12", 0x8, 171},
        {"Ctrl+Shift+Digit3", 0x208, 8},
        {"Mod+Ctrl+Alt+Shift+KeyZ", 0x2209, 44},
    };
    for (const auto& c : cases) {
        const auto chord = parse_lecture_key(c.text);
        ASSERT_TRUE(chord.has_value()) << c.text;
        EXPECT_EQ(*chord, KeyChord::make(c.modifiers, c.code)) << c.text;
        EXPECT_EQ(chord->id, c.modifiers * 65536U + c.code) << c.text;
    }
    EXPECT_EQ(kDefaultAssistChord.id, 0x2001003EU);
}

TEST(ParseLectureKey, RefusedChordsNameTheWholeText) {
    for (const char* text : {"Mod+KeyH", "Shift+F5", "Mod+Mod+KeyH", "mod+shift+keyh", "Mod+Shift+F13",
                             "KeyH", "Mod+Shift+", "Mod + Shift + KeyH", "Mod++KeyH", "Shift+Shift+KeyH",
                             "Mod+Shift+F0", "Mod+Shift+Digit10", "Hyper+Shift+KeyH", ""}) {
        const auto chord = parse_lecture_key(text);
        ASSERT_FALSE(chord.has_value()) << text;
        EXPECT_EQ(chord.error(), std::string("not a lecture key: ") + text);
    }
}

TEST(ChooseLectureChords, DefaultsFallbacksAndThePairRule) {
    const KeyChord alt_f1 = KeyChord::make(modifier::kAlt, key_code::kF1);
    const struct {
        std::optional<LectureKeys> keys;
        KeyChord assist;
        KeyChord tuck;
    } cases[] = {
        {std::nullopt, kDefaultAssistChord, kDefaultTuckChord},
        {LectureKeys{"Mod+Alt+KeyH", "Mod+Alt+KeyH"}, kDefaultAssistChord, kDefaultTuckChord},
        {LectureKeys{"Alt+F1", "Alt+F1"}, alt_f1, kDefaultTuckChord},
        {LectureKeys{"nonsense", "Mod+Alt+Space"}, kDefaultAssistChord, kDefaultTuckChord},
        {LectureKeys{"", ""}, kDefaultAssistChord, kDefaultTuckChord},
        {LectureKeys{"Alt+F1", "Mod+Alt+Space"}, alt_f1, kDefaultAssistChord},
    };
    for (const auto& c : cases) {
        const auto pair = choose_lecture_chords(c.keys);
        EXPECT_EQ(pair.assist, c.assist);
        EXPECT_EQ(pair.tuck, c.tuck);
    }
}

}  // namespace
}  // namespace tarvik::recorder
