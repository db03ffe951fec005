// Global shortcuts against a real X server, pressed with xdotool as a user would.
#include "platform/shortcuts/global_shortcuts_x11.hpp"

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

const KeyChord kSuperShiftSpace = KeyChord::make(modifier::kMod | modifier::kShift, key_code::kSpace);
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
    void SetUp() override { connection_ = xcb_connect(nullptr, nullptr); }
    void TearDown() override { xcb_disconnect(connection_); }

  private:
    xcb_connection_t* connection_ = nullptr;
};
const auto* const kKeepServerUp = testing::AddGlobalTestEnvironment(new KeepServerUp);

// A second X client, as another program would be.
class OtherClient {
  public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // The first key whose first keysym is `keysym` (0: a key with no symbol at all); 0 when there is none.
    xcb_keycode_t keycode_of(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        xcb_keycode_t found = 0;
        if (mapping != nullptr) {
            per_keycode_ = mapping->keysyms_per_keycode;
            const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
            const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
            for (int row = 0; row + per_keycode_ <= length && found == 0; row += per_keycode_) {
                bool empty = true;
                for (int column = 0; column < per_keycode_; ++column) {
                    empty = empty && keysyms[row + column] == 0;
                }
                if (keysym == 0 ? empty : keysyms[row] == keysym) {
                    found = static_cast<xcb_keycode_t>(setup->min_keycode + row / per_keycode_);
                }
            }
            std::free(mapping);
        }
        return found;
    }

    // A passive grab on the root window; false when the server refuses it. The reply makes it synchronous.
    bool grab(xcb_keycode_t keycode, std::uint16_t modifiers) {
        auto* error =
            xcb_request_check(connection_, xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

    // Waits for a round trip, so the server has let go before this returns.
    void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers) {
        xcb_ungrab_key(connection_, keycode, root_, modifiers);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // Gives the key one symbol (0: none) in every column of the map.
    void map_key(xcb_keycode_t keycode, std::uint32_t keysym) {
        const std::vector<xcb_keysym_t> row(static_cast<std::size_t>(per_keycode_), keysym);
        xcb_change_keyboard_mapping(connection_, 1, keycode, static_cast<std::uint8_t>(per_keycode_),
                                    row.data());
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    int per_keycode_ = 1;
};

class X11ShortcutsTest : public testing::Test {
  protected:
    void SetUp() override {
        auto made = make_x11_global_shortcuts([this](const KeyChord& chord, ShortcutState state) {
            EXPECT_TRUE(g_main_context_is_owner(g_main_context_default()));
            events.push_back({chord, state});
        });
        ASSERT_TRUE(made) << made.error();
        shortcuts = std::move(*made);
    }

    // Runs the main context until the condition holds; false when it still does not after ten seconds.
    static bool run_until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            if (g_main_context_iteration(nullptr, FALSE) == FALSE) {
                std::this_thread::sleep_for(2ms);
            }
        }
        return condition();
    }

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
    std::unique_ptr<GlobalShortcuts> shortcuts;
};

TEST_F(X11ShortcutsTest, EachPressReachesTheHandlerOnceWithTheRegisteredChord) {
    ASSERT_TRUE(shortcuts->register_chord(kSuperShiftSpace));
    EXPECT_TRUE(shortcuts->is_registered(kSuperShiftSpace));
    for (int i = 0; i < 3; ++i) {
        xdotool("key super+shift+space");
    }
    ASSERT_TRUE(run_until([&] { return count(kSuperShiftSpace, ShortcutState::kReleased) == 3; }));
    EXPECT_EQ(count(kSuperShiftSpace, ShortcutState::kPressed), 3);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].state, ShortcutState::kPressed);
    EXPECT_EQ(events[1].state, ShortcutState::kReleased);
}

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
    ASSERT_TRUE(run_until([&] { return count(kSuperShiftSpace, ShortcutState::kReleased) == 1; }));
    EXPECT_EQ(count(kSuperShiftSpace, ShortcutState::kPressed), 1);
}

TEST_F(X11ShortcutsTest, AChordHeldByAnotherClientIsNotAccepted) {
    OtherClient other;
    const xcb_keycode_t keycode = other.keycode_of(keysym_of_key_code(kCtrlAltK.code).value_or(0));
    ASSERT_NE(keycode, 0);
    ASSERT_TRUE(other.grab(keycode, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));

    const auto refused = shortcuts->register_chord(kCtrlAltK);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "not accepted");
    EXPECT_FALSE(shortcuts->is_registered(kCtrlAltK));

    // Once the other client lets go, the chord is ours.
    other.ungrab(keycode, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    EXPECT_TRUE(shortcuts->register_chord(kCtrlAltK));
    EXPECT_TRUE(shortcuts->is_registered(kCtrlAltK));
}

TEST_F(X11ShortcutsTest, AChordFollowsItsKeyToANewKeyboardMap) {
    ASSERT_TRUE(shortcuts->register_chord(kCtrlAltK));
    OtherClient other;
    const xcb_keycode_t old_keycode = other.keycode_of(keysym_of_key_code(kCtrlAltK.code).value_or(0));
    const xcb_keycode_t new_keycode = other.keycode_of(0);  // a key the map leaves empty
    ASSERT_NE(old_keycode, 0);
    ASSERT_NE(new_keycode, 0);
    const std::uint32_t k = keysym_of_key_code(kCtrlAltK.code).value_or(0);
    other.map_key(new_keycode, k);
    other.map_key(old_keycode, 0);
    // Pressed until a press lands: the service moves its grab when its main loop reads the new map.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (count(kCtrlAltK, ShortcutState::kPressed) == 0 && std::chrono::steady_clock::now() < deadline) {
        xdotool("key ctrl+alt+k");
        while (g_main_context_iteration(nullptr, FALSE) == TRUE) {
        }
    }
    // More than one press may land before the loop sees the first.
    EXPECT_TRUE(run_until([&] { return count(kCtrlAltK, ShortcutState::kReleased) >= 1; }));
    other.map_key(old_keycode, k);
    other.map_key(new_keycode, 0);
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

TEST(X11ShortcutKeys, KeyCodesMapToTheirKeysyms) {
    EXPECT_EQ(keysym_of_key_code(key_code::kDigit0), 0x30u);
    EXPECT_EQ(keysym_of_key_code(key_code::kDigit0 + 9), 0x39u);
    EXPECT_EQ(keysym_of_key_code(key_code::kKeyA), 0x61u);
    EXPECT_EQ(keysym_of_key_code(key_code::kKeyA + 25), 0x7Au);
    EXPECT_EQ(keysym_of_key_code(key_code::kSpace), 0x20u);
    EXPECT_EQ(keysym_of_key_code(key_code::kF1), 0xFFBEu);
    EXPECT_EQ(keysym_of_key_code(key_code::kF1 + 11), 0xFFC9u);
    EXPECT_EQ(keysym_of_key_code(key_code::kF1 + 12), std::nullopt);
    EXPECT_EQ(keysym_of_key_code(key_code::kKeyA + 26), std::nullopt);
}

}  // namespace
}  // namespace tarvik::platform
