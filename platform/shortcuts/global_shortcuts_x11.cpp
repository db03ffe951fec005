#include "platform/shortcuts/global_shortcuts_x11.hpp"

#include <X11/keysym.h>
#include <glib-unix.h>
#include <glib.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/glib/main_loop.hpp"

namespace tarvik::platform {
namespace {

constexpr std::uint8_t kBadAccess = 10;
constexpr std::uint32_t kKnownModifiers =
    modifier::kAlt | modifier::kCtrl | modifier::kShift | modifier::kMod;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct Grab {
    KeyChord chord;
    xcb_keycode_t keycode;
    std::uint16_t mask;
    bool down;
};

// The state shared by the service and the main-context callbacks that drain its events.
class X11Shortcuts : public std::enable_shared_from_this<X11Shortcuts> {
  public:
    X11Shortcuts(xcb_connection_t* connection, ShortcutHandler handler)
        : connection_(connection), handler_(std::move(handler)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        read_keyboard();
    }

    ~X11Shortcuts() {
        if (watch_id_ != 0) {
            g_source_remove(watch_id_);
        }
        for (const Grab& grab : grabs_) {
            ungrab(grab);
        }
        xcb_disconnect(connection_);
    }

    void watch() {
        watch_id_ = g_unix_fd_add(xcb_get_file_descriptor(connection_), G_IO_IN, on_readable, this);
    }

    Result<void> register_chord(const KeyChord& chord) {
        std::lock_guard lock(mutex_);
        if (find(chord) != nullptr) {
            return {};
        }
        if ((chord.modifiers & ~kKnownModifiers) != 0) {
            return std::unexpected("unknown modifier bits in shortcut " + std::to_string(chord.id));
        }
        const auto keysym = keysym_of_key_code(chord.code);
        if (!keysym) {
            return std::unexpected("no key has the code " + std::to_string(chord.code));
        }
        const auto keycode = keycode_of(*keysym);
        if (!keycode) {
            return std::unexpected("the key with code " + std::to_string(chord.code) +
                                   " is not on this keyboard");
        }
        const Grab grab{chord, *keycode, x_mask_of(chord.modifiers), false};
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint16_t locks : lock_variants()) {
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, grab.mask | locks, grab.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        std::optional<std::uint8_t> refusal;
        for (const auto cookie : cookies) {
            XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
            if (error && !refusal) {
                refusal = error->error_code;
            }
        }
        schedule_drain();  // the checks above may have queued key events that the fd watch will not see
        if (refusal) {
            ungrab(grab);
            return std::unexpected(*refusal == kBadAccess ? std::string(kShortcutNotAccepted)
                                                          : "the display refused the shortcut (X error " +
                                                                std::to_string(*refusal) + ")");
        }
        grabs_.push_back(grab);
        return {};
    }

    void unregister_chord(const KeyChord& chord) {
        std::lock_guard lock(mutex_);
        if (const Grab* grab = find(chord)) {
            ungrab(*grab);
            std::erase_if(grabs_, [&](const Grab& g) { return g.chord == chord; });
        }
    }

    bool is_registered(const KeyChord& chord) {
        std::lock_guard lock(mutex_);
        return find(chord) != nullptr;
    }

  private:
    static gboolean on_readable(gint, GIOCondition condition, gpointer self) {
        static_cast<X11Shortcuts*>(self)->drain();
        if ((condition & (G_IO_HUP | G_IO_ERR)) != 0) {
            static_cast<X11Shortcuts*>(self)->watch_id_ = 0;
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

    void schedule_drain() {
        post_to_main_loop([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->drain();
            }
        });
    }

    // Reads every event that has arrived and hands the shortcut events to the handler, outside the lock.
    void drain() {
        std::vector<std::pair<KeyChord, ShortcutState>> fired;
        bool keyboard_changed = false;
        {
            std::lock_guard lock(mutex_);
            XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection_));
            while (event) {
                XcbReply<xcb_generic_event_t> next;
                const std::uint8_t type = event->response_type & 0x7F;
                if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                    // A release may come after the modifiers were let go, so it matches the pressed grab by
                    // key.
                    Grab* grab =
                        type == XCB_KEY_PRESS ? find(key->detail, key->state) : find_down(key->detail);
                    next.reset(xcb_poll_for_event(connection_));
                    if (type == XCB_KEY_RELEASE && is_repeat_press(next.get(), *key)) {
                        // Auto-repeat sends a release and a press with one timestamp while the key is held.
                        next.reset(xcb_poll_for_event(connection_));
                    } else if (grab != nullptr && grab->down != (type == XCB_KEY_PRESS)) {
                        grab->down = type == XCB_KEY_PRESS;
                        fired.emplace_back(grab->chord,
                                           grab->down ? ShortcutState::kPressed : ShortcutState::kReleased);
                    }
                } else {
                    keyboard_changed = keyboard_changed || type == XCB_MAPPING_NOTIFY;
                    next.reset(xcb_poll_for_event(connection_));
                }
                event = std::move(next);
            }
            if (keyboard_changed) {
                follow_keyboard_change();
            }
        }
        for (const auto& [chord, state] : fired) {
            handler_(chord, state);
        }
    }

    // Another keyboard map (a new layout, a remapped key) can move a chord's key or a modifier: each chord
    // whose grab no longer fits is grabbed again where its key now is. A key the new map lacks leaves its
    // chord registered but silent until a later map has the key again.
    void follow_keyboard_change() {
        const auto old_variants = lock_variants();
        read_keyboard();
        const bool locks_moved = old_variants != lock_variants();
        for (Grab& grab : grabs_) {
            const std::uint16_t mask = x_mask_of(grab.chord.modifiers);
            const auto keysym = keysym_of_key_code(grab.chord.code);
            const xcb_keycode_t keycode = keysym ? keycode_of(*keysym).value_or(0) : 0;
            if (!locks_moved && keycode == grab.keycode && mask == grab.mask) {
                continue;
            }
            if (grab.keycode != 0) {
                for (const std::uint16_t locks : old_variants) {
                    xcb_ungrab_key(connection_, grab.keycode, root_, grab.mask | locks);
                }
            }
            grab = Grab{grab.chord, keycode, mask, false};
            if (keycode != 0) {
                for (const std::uint16_t locks : lock_variants()) {
                    xcb_grab_key(connection_, 1, root_, mask | locks, keycode, XCB_GRAB_MODE_ASYNC,
                                 XCB_GRAB_MODE_ASYNC);
                }
            }
        }
        xcb_flush(connection_);
    }

    static bool is_repeat_press(const xcb_generic_event_t* next, const xcb_key_press_event_t& release) {
        if (next == nullptr || (next->response_type & 0x7F) != XCB_KEY_PRESS) {
            return false;
        }
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(next);
        return press->detail == release.detail && press->time == release.time;
    }

    std::array<std::uint16_t, 4> lock_variants() const {
        return {0, XCB_MOD_MASK_LOCK, num_lock_mask_,
                static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock_mask_)};
    }

    std::uint16_t x_mask_of(std::uint32_t modifiers) const {
        std::uint16_t mask = 0;
        mask |= (modifiers & modifier::kShift) != 0 ? XCB_MOD_MASK_SHIFT : 0;
        mask |= (modifiers & modifier::kCtrl) != 0 ? XCB_MOD_MASK_CONTROL : 0;
        mask |= (modifiers & modifier::kAlt) != 0 ? alt_mask_ : 0;
        mask |= (modifiers & modifier::kMod) != 0 ? super_mask_ : 0;
        return mask;
    }

    void ungrab(const Grab& grab) {
        if (grab.keycode == 0) {
            return;  // not on the keyboard at present; keycode 0 would mean every key
        }
        for (const std::uint16_t locks : lock_variants()) {
            xcb_ungrab_key(connection_, grab.keycode, root_, grab.mask | locks);
        }
        xcb_flush(connection_);
    }

    Grab* find(const KeyChord& chord) {
        for (Grab& grab : grabs_) {
            if (grab.chord == chord) {
                return &grab;
            }
        }
        return nullptr;
    }

    Grab* find(xcb_keycode_t keycode, std::uint16_t state) {
        const std::uint16_t modifiers =
            state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | alt_mask_ | super_mask_);
        for (Grab& grab : grabs_) {
            if (grab.keycode == keycode && grab.mask == modifiers) {
                return &grab;
            }
        }
        return nullptr;
    }

    Grab* find_down(xcb_keycode_t keycode) {
        for (Grab& grab : grabs_) {
            if (grab.keycode == keycode && grab.down) {
                return &grab;
            }
        }
        return nullptr;
    }

    std::optional<xcb_keycode_t> keycode_of(std::uint32_t keysym) const {
        for (std::size_t i = 0; i < keysyms_.size(); ++i) {
            if (keysyms_[i] == keysym) {
                return static_cast<xcb_keycode_t>(min_keycode_ + i / keysyms_per_keycode_);
            }
        }
        return std::nullopt;
    }

    // The keyboard map, and which of Mod1 ... Mod5 carry Alt, Super and Num Lock on this server.
    void read_keyboard() {
        alt_mask_ = XCB_MOD_MASK_1;
        num_lock_mask_ = XCB_MOD_MASK_2;
        super_mask_ = XCB_MOD_MASK_4;
        keysyms_.clear();
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        min_keycode_ = setup->min_keycode;
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, min_keycode_, count), nullptr));
        if (mapping) {
            keysyms_per_keycode_ = std::max<std::size_t>(mapping->keysyms_per_keycode, 1);
            const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
            keysyms_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
        }
        XcbReply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
        if (!modifiers) {
            return;
        }
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const std::size_t per_modifier = modifiers->keycodes_per_modifier;
        for (std::size_t modifier = 3; modifier < 8; ++modifier) {  // Mod1 ... Mod5
            const auto mask = static_cast<std::uint16_t>(1u << modifier);
            for (std::size_t k = 0; k < per_modifier; ++k) {
                const xcb_keycode_t keycode = keycodes[modifier * per_modifier + k];
                if (keycode == 0 || keycode < min_keycode_) {
                    continue;
                }
                const std::size_t row = (keycode - min_keycode_) * keysyms_per_keycode_;
                for (std::size_t column = 0; column < keysyms_per_keycode_ && row + column < keysyms_.size();
                     ++column) {
                    switch (keysyms_[row + column]) {
                        case XK_Super_L:
                        case XK_Super_R:
                            super_mask_ = mask;
                            break;
                        case XK_Alt_L:
                        case XK_Alt_R:
                            alt_mask_ = mask;
                            break;
                        case XK_Num_Lock:
                            num_lock_mask_ = mask;
                            break;
                        default:
                            break;
                    }
                }
            }
        }
    }

    xcb_connection_t* connection_;
    ShortcutHandler handler_;
    xcb_window_t root_ = 0;
    guint watch_id_ = 0;
    xcb_keycode_t min_keycode_ = 8;
    std::size_t keysyms_per_keycode_ = 1;
    std::vector<xcb_keysym_t> keysyms_;
    // The usual assignments unless the server's modifier map says otherwise (read_keyboard).
    std::uint16_t alt_mask_ = XCB_MOD_MASK_1;
    std::uint16_t num_lock_mask_ = XCB_MOD_MASK_2;
    std::uint16_t super_mask_ = XCB_MOD_MASK_4;
    std::mutex mutex_;
    std::vector<Grab> grabs_;
};

class X11GlobalShortcuts final : public GlobalShortcuts {
  public:
    explicit X11GlobalShortcuts(std::shared_ptr<X11Shortcuts> shortcuts) : shortcuts_(std::move(shortcuts)) {}

    Result<void> register_chord(const KeyChord& chord) override { return shortcuts_->register_chord(chord); }
    void unregister_chord(const KeyChord& chord) override { shortcuts_->unregister_chord(chord); }
    bool is_registered(const KeyChord& chord) override { return shortcuts_->is_registered(chord); }

  private:
    std::shared_ptr<X11Shortcuts> shortcuts_;
};

}  // namespace

std::optional<std::uint32_t> keysym_of_key_code(std::uint8_t code) {
    if (code >= key_code::kDigit0 && code < key_code::kDigit0 + 10) {
        return XK_0 + (code - key_code::kDigit0);
    }
    if (code >= key_code::kKeyA && code < key_code::kKeyA + 26) {
        return XK_a + (code - key_code::kKeyA);
    }
    if (code == key_code::kSpace) {
        return XK_space;
    }
    if (code >= key_code::kF1 && code < key_code::kF1 + 12) {
        return XK_F1 + (code - key_code::kF1);
    }
    return std::nullopt;
}

Result<std::unique_ptr<GlobalShortcuts>> make_x11_global_shortcuts(ShortcutHandler handler) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return std::unexpected("cannot connect to the X display for global shortcuts");
    }
    auto shortcuts = std::make_shared<X11Shortcuts>(connection, std::move(handler));
    shortcuts->watch();
    return std::make_unique<X11GlobalShortcuts>(std::move(shortcuts));
}

}  // namespace tarvik::platform
