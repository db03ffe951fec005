#include "desktop/recorder/lecture_keys.hpp"

namespace tarvik::recorder {
namespace {

std::optional<std::uint8_t> key_code_of(std::string_view key) {
    if (key == "Space") {
        return key_code::kSpace;
    }
    if (key.size() == 6 && key.starts_with("Digit") && key[5] >= '0' && key[5] <= '9') {
        return static_cast<std::uint8_t>(key_code::kDigit0 + (key[5] - '0'));
    }
    if (key.size() == 4 && key.starts_with("Key") && key[3] >= 'A' && key[3] <= 'Z') {
        return static_cast<std::uint8_t>(key_code::kKeyA + (key[3] - 'A'));
    }
    if (is_plain_function_key(key)) {
        const int number = key.size() == 2 ? key[1] - '0' : 10 + (key[2] - '0');
        return static_cast<std::uint8_t>(key_code::kF1 + number - 1);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> modifier_bit(std::string_view name) {
    if (name == "Mod") {
        return modifier::kMod;
    }
    if (name == "Ctrl") {
        return modifier::kCtrl;
    }
    if (name == "Alt") {
        return modifier::kAlt;
    }
    if (name == "Shift") {
        return modifier::kShift;
    }
    return std::nullopt;
}

}  // namespace

bool is_plain_function_key(std::string_view key) {
    if (key.size() == 2) {
        return key[0] == 'F' && key[1] >= '1' && key[1] <= '9';
    }
    return key.size() == 3 && key[0] == 'F' && key[1] == '1' && key[2] >= '0' && key[2] <= '2';
}

Result<KeyChord> parse_lecture_key(std::string_view text) {
    const auto refuse = [&] { return std::unexpected("not a lecture key: " + std::string(text)); };
    const auto last_plus = text.rfind('+');
    if (last_plus == std::string_view::npos) {
        return refuse();
    }
    const std::string_view key = text.substr(last_plus + 1);
    const auto code = key_code_of(key);
    if (!code) {
        return refuse();
    }
    std::uint32_t modifiers = 0;
    int modifier_count = 0;
    std::string_view rest = text.substr(0, last_plus);
    while (true) {
        const auto plus = rest.find('+');
        const auto bit = modifier_bit(rest.substr(0, plus));
        if (!bit || (modifiers & *bit) != 0) {
            return refuse();
        }
        modifiers |= *bit;
        ++modifier_count;
        if (plus == std::string_view::npos) {
            break;
        }
        rest = rest.substr(plus + 1);
    }
    if ((modifiers & (modifier::kMod | modifier::kCtrl | modifier::kAlt)) == 0) {
        return refuse();
    }
    if (modifier_count == 1 && !is_plain_function_key(key)) {
        return refuse();
    }
    return KeyChord::make(modifiers, *code);
}

ChordPair choose_lecture_chords(const std::optional<LectureKeys>& keys) {
    if (!keys) {
        return {kDefaultAssistChord, kDefaultTuckChord};
    }
    ChordPair pair{parse_lecture_key(keys->assist).value_or(kDefaultAssistChord),
                   parse_lecture_key(keys->tuck).value_or(kDefaultTuckChord)};
    if (pair.assist == pair.tuck) {
        if (pair.assist == kDefaultTuckChord) {
            pair.assist = kDefaultAssistChord;
        }
        pair.tuck = kDefaultTuckChord;
    }
    return pair;
}

}  // namespace tarvik::recorder
