#include "desktop/recorder/lecture_key_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/recorder_app_double.hpp"
#include "desktop/recorder/session_events.hpp"

namespace tarvik::recorder {
namespace {

using platform::ShortcutState;

// The recorder registers its defaults: A (Mod+Alt+Space) for assist, T (Mod+Alt+KeyH) for tuck.
const KeyChord kA = kDefaultAssistChord;
const KeyChord kT = kDefaultTuckChord;
const KeyChord kX = KeyChord::make(modifier::kAlt, key_code::kF1);
const KeyChord kY = KeyChord::make(modifier::kCtrl | modifier::kAlt, key_code::kKeyA + 24);

std::string text_of(const KeyChord& chord) {
    if (chord == kA) {
        return "Mod+Alt+Space";
    }
    if (chord == kT) {
        return "Mod+Alt+KeyH";
    }
    if (chord == kX) {
        return "Alt+F1";
    }
    return "Ctrl+Alt+KeyY";
}

class LectureKeyCommandsTest : public ::testing::Test {
  protected:
    LectureKeyCommandsTest() {
        doubles_.add_microphone();
        shell::WindowOptions mascot;
        mascot.label = "mascot";
        (void)doubles_.shell->create_window(mascot);
    }

    void start_lecture() { ASSERT_TRUE(capture_start_on_task(doubles_, app_, options_).has_value()); }

    Result<void> set(const KeyChord& assist, const KeyChord& tuck) {
        return keys_set(app_, LectureKeys{text_of(assist), text_of(tuck)});
    }

    // The live session's chords and flags, each flag checked against the shortcut service.
    std::tuple<KeyChord, KeyChord, bool, bool> live_keys() {
        auto state = doubles_.state->capture_state.lock();
        const LectureParts& parts = std::get<SlotLive>(state->slot).session.parts();
        EXPECT_EQ(parts.assist_registered, doubles_.shortcuts->is_registered(parts.assist_chord));
        EXPECT_EQ(parts.tuck_registered, doubles_.shortcuts->is_registered(parts.tuck_chord));
        return {parts.assist_chord, parts.tuck_chord, parts.assist_registered, parts.tuck_registered};
    }

    std::size_t shortcut_calls() const { return doubles_.shortcuts->calls().size(); }

    void poison() {
        try {
            auto locked = doubles_.state->capture_state.lock();
            throw std::runtime_error("a command failed inside");
        } catch (const std::runtime_error&) {
        }
    }

    RecorderAppDouble doubles_;
    RecorderApp app_ = doubles_.app();
    CaptureOptions options_ = lecture_options(Venue::Room);
};

TEST_F(LectureKeyCommandsTest, PairsAreCheckedBeforeAnythingElse) {
    EXPECT_EQ(keys_set(app_, {"Shift", "Mod+Shift+KeyH"}).error(), "not a lecture key: Shift");
    EXPECT_EQ(keys_set(app_, {"Mod+Shift+Space", ""}).error(), "not a lecture key: ");
    EXPECT_EQ(set(kX, kX).error(), "the two lecture keys are the same");
    poison();
    EXPECT_EQ(set(kX, kX).error(), "the two lecture keys are the same");
    EXPECT_EQ(set(kX, kY).error(), "capture state is poisoned");
    EXPECT_EQ(shortcut_calls(), 0U);
}

TEST_F(LectureKeyCommandsTest, IdleOnlyChecksAndStartingKeepsTheLastPair) {
    EXPECT_TRUE(set(kX, kY).has_value());
    EXPECT_TRUE(std::holds_alternative<SlotIdle>(doubles_.state->capture_state.lock()->slot));
    doubles_.state->capture_state.lock()->slot = SlotStarting{1, std::nullopt, false};
    EXPECT_TRUE(set(kX, kY).has_value());
    EXPECT_TRUE(set(kY, kX).has_value());
    const auto pending = std::get<SlotStarting>(doubles_.state->capture_state.lock()->slot).pending_keys;
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->assist, kY);
    EXPECT_EQ(pending->tuck, kX);
    EXPECT_EQ(shortcut_calls(), 0U);
}

// Every live swap ends with both new chords or both old ones, registered as far as the system allows.
TEST_F(LectureKeyCommandsTest, LiveSwapsEndWithOnePairOrTheOther) {
    struct Case {
        const char* what;
        KeyChord assist, tuck;
        std::vector<KeyChord> held_elsewhere;
        bool refused;
    };
    const std::vector<Case> cases{
        {"a new tuck key", kA, kX, {}, false},
        {"two new keys", kX, kY, {}, false},
        {"the two keys swapped", kT, kA, {}, false},
        {"a new tuck key held elsewhere", kA, kX, {kX}, true},
        {"two new keys, the assist one held elsewhere", kX, kY, {kX}, true},
        {"the old tuck key for assist, the new tuck key held elsewhere", kT, kX, {kX}, true},
        {"the old assist key for tuck, the new assist key held elsewhere", kX, kA, {kX}, true},
    };
    for (const Case& c : cases) {
        RecorderAppDouble doubles;
        doubles.add_microphone();
        const RecorderApp app = doubles.app();
        ASSERT_TRUE(capture_start_on_task(doubles, app, options_).has_value()) << c.what;
        for (const KeyChord& chord : c.held_elsewhere) {
            doubles.shortcuts->hold_elsewhere(chord);
        }
        const auto answer = keys_set(app, LectureKeys{text_of(c.assist), text_of(c.tuck)});
        EXPECT_EQ(answer.has_value(), !c.refused) << c.what;
        if (c.refused) {
            EXPECT_EQ(answer.error(), "another app has those keys") << c.what;
        }
        auto state = doubles.state->capture_state.lock();
        const LectureParts& parts = std::get<SlotLive>(state->slot).session.parts();
        const ChordPair expected = c.refused ? ChordPair{kA, kT} : ChordPair{c.assist, c.tuck};
        EXPECT_EQ(parts.assist_chord, expected.assist) << c.what;
        EXPECT_EQ(parts.tuck_chord, expected.tuck) << c.what;
        EXPECT_TRUE(parts.assist_registered && doubles.shortcuts->is_registered(expected.assist)) << c.what;
        EXPECT_TRUE(parts.tuck_registered && doubles.shortcuts->is_registered(expected.tuck)) << c.what;
        for (const KeyChord& other : {kA, kT, kX, kY}) {
            if (other != expected.assist && other != expected.tuck) {
                EXPECT_FALSE(doubles.shortcuts->is_registered(other)) << c.what;
            }
        }
    }
}

TEST_F(LectureKeyCommandsTest, AnUnchangedAssistKeyStaysRegisteredThroughARefusedSwap) {
    start_lecture();
    doubles_.shortcuts->hold_elsewhere(kX);
    const std::size_t before = shortcut_calls();
    EXPECT_EQ(set(kA, kX).error(), "another app has those keys");
    const auto calls = doubles_.shortcuts->calls();
    EXPECT_EQ(
        std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
        (std::vector<std::string>{"unregister " + std::to_string(kT.id), "register " + std::to_string(kX.id),
                                  "register " + std::to_string(kT.id)}));
}

TEST_F(LectureKeyCommandsTest, ThePairInForceRegistersOnlyWhatFailedAtTheStart) {
    doubles_.shortcuts->hold_elsewhere(kT);
    start_lecture();
    EXPECT_EQ(live_keys(), std::make_tuple(kA, kT, true, false));
    const std::size_t before = shortcut_calls();
    doubles_.shortcuts->stop_holding_elsewhere(kT);
    EXPECT_TRUE(set(kA, kT).has_value());
    EXPECT_EQ(doubles_.shortcuts->calls().back(), "register " + std::to_string(kT.id));
    EXPECT_EQ(shortcut_calls(), before + 1);
    EXPECT_EQ(live_keys(), std::make_tuple(kA, kT, true, true));
}

TEST_F(LectureKeyCommandsTest, TryingAChord) {
    EXPECT_EQ(keys_try(*doubles_.shortcuts, "Mod+Q").error(), "not a lecture key: Mod+Q");
    EXPECT_EQ(keys_try(*doubles_.shortcuts, "Alt+F1"), true);
    EXPECT_FALSE(doubles_.shortcuts->is_registered(kX));
    doubles_.shortcuts->hold_elsewhere(kY);
    EXPECT_EQ(keys_try(*doubles_.shortcuts, "Ctrl+Alt+KeyY"), false);
    start_lecture();
    const std::size_t before = shortcut_calls();
    EXPECT_EQ(keys_try(*doubles_.shortcuts, "Mod+Alt+Space"), true);
    EXPECT_EQ(shortcut_calls(), before);
    EXPECT_TRUE(doubles_.shortcuts->is_registered(kA));
}

TEST_F(LectureKeyCommandsTest, PressesOfTheLiveKeys) {
    on_lecture_key(app_, kA, ShortcutState::kPressed);  // no lecture yet
    start_lecture();
    on_lecture_key(app_, kA, ShortcutState::kReleased);
    on_lecture_key(app_, kT, ShortcutState::kReleased);
    on_lecture_key(app_, kX, ShortcutState::kPressed);
    EXPECT_TRUE(doubles_.payloads("assist://asked").empty());
    EXPECT_TRUE(doubles_.payloads("mascot://tuck").empty());

    on_lecture_key(app_, kA, ShortcutState::kPressed);
    on_lecture_key(app_, kT, ShortcutState::kPressed);
    EXPECT_TRUE(doubles_.transport(0).log->wait_for(R"({"type":"assist"})"));
    const auto events = doubles_.shell->events();
    EXPECT_NE(std::ranges::find(events, shell::EmittedEvent{std::nullopt, "assist://asked", "null"}),
              events.end());
    EXPECT_NE(std::ranges::find(events, shell::EmittedEvent{"mascot", "mascot://tuck", "null"}),
              events.end());
    EXPECT_EQ(doubles_.payloads("mascot://tuck").size(), 1U);

    // A key whose registration failed does nothing, though its chord is the lecture's.
    std::get<SlotLive>(doubles_.state->capture_state.lock()->slot).session->tuck_registered = false;
    on_lecture_key(app_, kT, ShortcutState::kPressed);
    EXPECT_EQ(doubles_.payloads("mascot://tuck").size(), 1U);

    poison();
    on_lecture_key(app_, kA, ShortcutState::kPressed);
    EXPECT_EQ(doubles_.payloads("assist://asked").size(), 1U);
}

}  // namespace
}  // namespace tarvik::recorder
