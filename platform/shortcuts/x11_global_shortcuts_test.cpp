// Global shortcuts against a real X server, pressed with xdotool as a user would.
#include "platform/shortcuts/x11_global_shortcuts.hpp"

#include <glib.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

using namespace std::chrono_literals;

// The modifier bits combine to 0x2200, so make() gives the id 0x2200 * 65536 + 62 = 570425406.
const KeyChord kSuperShiftSpace = KeyChord::make(modifier::kMod | modifier::kShift, key_code::kSpace);
// 'K' - 'A' is 10, which makes the code 19 + 10 = 29.
const KeyChord kCtrlAltK = KeyChord::make(modifier::kCtrl | modifier::kAlt, key_code::kKeyA + ('K' - 'A'));
const KeyChord kAltF5 = KeyChord::make(modifier::kAlt, key_code::kF1 + 4);

struct Event {
    KeyChord chord;
    ShortcutState state;
};

// An X server resets when its last client leaves, and refuses connections meanwhile; one connection held
// for the whole run keeps the tests from meeting a server in the middle of its reset.
class KeepServerUp : public testing::Environment {
  public:
    // A null display name makes xcb take the display from the DISPLAY environment variable.
    void SetUp() override { connection_ = xcb_connect(nullptr, nullptr); }
    void TearDown() override { xcb_disconnect(connection_); }

  private:
    xcb_connection_t* connection_ = nullptr;
};
// Runs during static initialisation, so the environment is known before the tests start.
// GoogleTest takes ownership of the object, which is why nothing here deletes it.
const auto* const kKeepServerUp = testing::AddGlobalTestEnvironment(new KeepServerUp);

class X11ShortcutsTest : public testing::Test {
  protected:
    void SetUp() override {
        auto made = make_x11_global_shortcuts([this](const KeyChord& chord, ShortcutState state) {
            // Holds only on a thread that owns the default main context, as the test thread does
            // while g_main_context_iteration dispatches. Handler calls therefore happen inside
            // run_until, and `events` needs no lock.
            EXPECT_TRUE(g_main_context_is_owner(g_main_context_default()));
            events.push_back({chord, state});
        });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null `shortcuts`.
        ASSERT_TRUE(made) << made.error();
        shortcuts = std::move(*made);
    }

    // Runs the main context until the condition holds; false when it still does not after ten seconds.
    static bool run_until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            // The iteration must not block, or a missing event would keep the loop from ever
            // looking at its deadline. The short sleep is taken only when nothing was dispatched,
            // so queued events are drained at full speed.
            if (g_main_context_iteration(nullptr, FALSE) == FALSE) {
                std::this_thread::sleep_for(2ms);
            }
        }
        // Asked once more, so that an event handled by the last iteration before the deadline
        // still counts.
        return condition();
    }

    // std::system returns after xdotool has exited, so consecutive calls send their keys in order.
    // A failed ASSERT leaves only this helper; the test is marked as failed but goes on.
    static void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    int count(const KeyChord& chord, ShortcutState state) const {
        int n = 0;
        for (const Event& event : events) {
            n += event.chord == chord && event.state == state ? 1 : 0;
        }
        return n;
    }

    std::vector<Event> events;
    // Declared after `events` so that it is destroyed first: the handler it was made with writes
    // to `events`.
    std::unique_ptr<GlobalShortcuts> shortcuts;
};

TEST_F(X11ShortcutsTest, EachPressReachesTheHandlerOnceWithTheRegisteredChord) {
    ASSERT_TRUE(shortcuts->register_chord(kSuperShiftSpace));
    EXPECT_TRUE(shortcuts->is_registered(kSuperShiftSpace));
    for (int i = 0; i < 3; ++i) {
        xdotool("key super+shift+space");
    }
    // Waits for the last release rather than the last press, so that the whole sequence is in
    // `events` before it is counted.
    ASSERT_TRUE(run_until([&] { return count(kSuperShiftSpace, ShortcutState::kReleased) == 3; }));
    EXPECT_EQ(count(kSuperShiftSpace, ShortcutState::kPressed), 3);
    // Three presses and three releases; a chord delivered twice or under another id would change
    // the total.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].state, ShortcutState::kPressed);
    EXPECT_EQ(events[1].state, ShortcutState::kReleased);
}

// X reports Caps Lock and Num Lock as modifier bits, and a key grab matches its modifiers exactly,
// so a grab for Alt alone would miss a press made with a lock on. The first alt+F5 comes with both
// locks flipped, the second with both flipped back, which also leaves the keyboard as later tests
// expect it.
TEST_F(X11ShortcutsTest, LockKeysDoNotHideAPress) {
    ASSERT_TRUE(shortcuts->register_chord(kAltF5));
    xdotool("key Caps_Lock");
    xdotool("key Num_Lock");
    xdotool("key alt+F5");
    xdotool("key Caps_Lock");
    xdotool("key Num_Lock");
    xdotool("key alt+F5");
    EXPECT_TRUE(run_until([&] { return count(kAltF5, ShortcutState::kPressed) == 2; }));
}

TEST_F(X11ShortcutsTest, AHeldChordFiresOnce) {
    ASSERT_TRUE(shortcuts->register_chord(kSuperShiftSpace));
    // Held for well past the server's auto-repeat delay (660 ms by default), so repeats are generated.
    xdotool("keydown super+shift+space sleep 1.5 keyup space sleep 0.1 keyup super+shift");
    // Space goes up before the modifiers, so this release comes from the chord's own key.
    ASSERT_TRUE(run_until([&] { return count(kSuperShiftSpace, ShortcutState::kReleased) == 1; }));
    EXPECT_EQ(count(kSuperShiftSpace, ShortcutState::kPressed), 1);
}

TEST_F(X11ShortcutsTest, AChordHeldByAnotherClientIsNotAccepted) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const auto keysym = keysym_of_key_code(kCtrlAltK.code);
    ASSERT_TRUE(keysym);
    // Find the key's keycode the plain way, for the other client's own grab.
    const xcb_setup_t* setup = xcb_get_setup(other);
    // Both ends of the keycode range are included, hence the + 1. X keycodes start at 8 or above
    // and end at 255 at most, so the count is 248 at most and fits in a byte.
    const auto count_keys = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto* mapping = xcb_get_keyboard_mapping_reply(
        other, xcb_get_keyboard_mapping(other, setup->min_keycode, count_keys), nullptr);
    ASSERT_NE(mapping, nullptr);
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t keycode = 0;
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping) && keycode == 0; ++i) {
        if (keysyms[i] == *keysym) {
            // The reply is one flat table with keysyms_per_keycode entries for each key. With a
            // lowest keycode of 8 and 7 entries per key, index 212 belongs to keycode 8 + 212 / 7
            // = 38. Zero is never a valid keycode, so it serves as "not found yet".
            keycode = static_cast<xcb_keycode_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
        }
    }
    // The reply is a single malloc'ed block owned by the caller, and `keysyms` points into it, so
    // neither may be used from here on.
    std::free(mapping);
    ASSERT_NE(keycode, 0);
    // Checking the request waits for the server's verdict, so the other client's grab is in place
    // before register_chord is tried. A null error means that it was granted.
    auto* error =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                      keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    const auto refused = shortcuts->register_chord(kCtrlAltK);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "not accepted");
    EXPECT_FALSE(shortcuts->is_registered(kCtrlAltK));

    // Once the other client lets go (a round trip makes sure the server has done it), the chord is ours.
    xcb_ungrab_key(other, keycode, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    // The earlier refusal must leave nothing behind that would stop the same object from
    // registering the chord now.
    EXPECT_TRUE(shortcuts->register_chord(kCtrlAltK));
    EXPECT_TRUE(shortcuts->is_registered(kCtrlAltK));
    xcb_disconnect(other);
}

TEST_F(X11ShortcutsTest, AnUnregisteredChordNoLongerReachesTheHandler) {
    ASSERT_TRUE(shortcuts->register_chord(kSuperShiftSpace));
    ASSERT_TRUE(shortcuts->register_chord(kAltF5));
    shortcuts->unregister_chord(kSuperShiftSpace);
    EXPECT_FALSE(shortcuts->is_registered(kSuperShiftSpace));
    xdotool("key super+shift+space");
    xdotool("key alt+F5");  // the sentinel: once it arrived, the earlier press would have too
    ASSERT_TRUE(run_until([&] { return count(kAltF5, ShortcutState::kReleased) == 1; }));
    EXPECT_EQ(count(kSuperShiftSpace, ShortcutState::kPressed), 0);
}

// Digits, letters and space have their ASCII codes as keysyms, letters in lower case: 0x61 is 'a'.
// F1 to F12 run from 0xFFBE to 0xFFC9.
TEST(X11ShortcutKeys, KeyCodesMapToTheirKeysyms) {
    EXPECT_EQ(keysym_of_key_code(key_code::kDigit0), 0x30u);
    EXPECT_EQ(keysym_of_key_code(key_code::kDigit0 + 9), 0x39u);
    EXPECT_EQ(keysym_of_key_code(key_code::kKeyA), 0x61u);
    EXPECT_EQ(keysym_of_key_code(key_code::kKeyA + 25), 0x7Au);
    EXPECT_EQ(keysym_of_key_code(key_code::kSpace), 0x20u);
    EXPECT_EQ(keysym_of_key_code(key_code::kF1), 0xFFBEu);
    EXPECT_EQ(keysym_of_key_code(key_code::kF1 + 11), 0xFFC9u);
    // The first codes past F12 (172) and past Z (45) have no keysym, so neither run may spill over
    // its end.
    EXPECT_EQ(keysym_of_key_code(key_code::kF1 + 12), std::nullopt);
    EXPECT_EQ(keysym_of_key_code(key_code::kKeyA + 26), std::nullopt);
}

}  // namespace
}  // namespace tarvik::platform
