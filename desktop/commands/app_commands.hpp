#pragma once
// The program's app commands, each declared once (see command.hpp) and listed in AppCommands. A new command
// is its declaration and its entry here, and its body, set where the program makes its bodies
// (desktop/command_bodies.cpp); the dispatcher takes it from the list.

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/commands/arguments.hpp"
#include "desktop/commands/command.hpp"
#include "desktop/commands/main_layout.hpp"
#include "desktop/mascot/mascot_arguments.hpp"
#include "desktop/recorder/capture_options.hpp"
#include "transport/protocol/client_message.hpp"
#include "transport/protocol/records.hpp"

namespace tarvik::commands::app {

namespace client = protocol::client;

struct CaptureStart : Command<"capture_start", Runs::task> {
    struct Args {
        recorder::CaptureOptions options;
    };
    static constexpr std::array fields{required<&Args::options, recorder::read_capture_options>("options")};
};
struct CaptureStop : Command<"capture_stop", Runs::main> {};
// The capture state a page that loads during a lecture takes the lecture on from.
struct CaptureState : Command<"capture_state", Runs::main, JsonText> {};

// The student's requests during a lecture; the arguments are the client messages they become.
struct Assist : Command<"assist", Runs::main> {};
struct Suggest : Command<"suggest", Runs::main> {};
struct CatchUp : Command<"catch_up", Runs::main> {
    using Args = client::CatchUp;
    static constexpr std::array fields{
        required<&Args::window_min, json::read_unsigned<std::uint8_t>>("windowMin")};
};
struct KeepGoing : Command<"keep_going", Runs::main> {};
struct SetMode : Command<"set_mode", Runs::main> {
    using Args = client::SetMode;
    static constexpr std::array fields{
        required<&Args::mode, protocol::read_enum<protocol::SessionMode>>("mode")};
};
struct CardFeedback : Command<"card_feedback", Runs::main> {
    using Args = client::CardFeedback;
    static constexpr std::array fields{required<&Args::at_ms, json::read_unsigned<std::uint64_t>>("atMs"),
                                       required<&Args::useful, json::read_bool>("useful")};
};
struct CardDismissed : Command<"card_dismissed", Runs::main> {
    using Args = client::CardDismissed;
    static constexpr std::array fields{
        required<&Args::at_ms, json::read_unsigned<std::uint64_t>>("atMs"),
        required<&Args::trigger, protocol::read_enum<protocol::CardTrigger>>("trigger")};
};
struct PinProfessor : Command<"pin_professor", Runs::main> {
    using Args = client::PinProfessor;
    static constexpr std::array fields{required<&Args::segment_id, json::read_string>("segmentId")};
};

struct KeysSet : Command<"keys_set", Runs::main> {
    struct Args {
        recorder::LectureKeys keys;
    };
    static constexpr std::array fields{required<&Args::keys, recorder::read_lecture_keys>("keys")};
};
// Whether the chord can be taken as a global shortcut.
struct KeysTry : Command<"keys_try", Runs::main, bool> {
    struct Args {
        std::string chord;
    };
    static constexpr std::array fields{required<&Args::chord, json::read_string>("chord")};
};

// The secure store: a value by key, or null when there is none.
struct SecureGet : Command<"secure_get", Runs::keychain, std::optional<std::string>> {
    struct Args {
        std::string key;
    };
    static constexpr std::array fields{required<&Args::key, json::read_string>("key")};
};
struct SecureSet : Command<"secure_set", Runs::keychain> {
    struct Args {
        std::string key;
        std::string value;
    };
    static constexpr std::array fields{required<&Args::key, json::read_string>("key"),
                                       required<&Args::value, json::read_string>("value")};
};
struct SecureDelete : Command<"secure_delete", Runs::keychain> {
    struct Args {
        std::string key;
    };
    static constexpr std::array fields{required<&Args::key, json::read_string>("key")};
};

// The login item: two switches in flight end with the later one in force.
struct LoginItemGet : Command<"login_item_get", Runs::in_order, bool> {};
struct LoginItemSet : Command<"login_item_set", Runs::in_order> {
    struct Args {
        bool on = false;
    };
    static constexpr std::array fields{required<&Args::on, json::read_bool>("on")};
};

// The main window; the dispatcher answers main_show and main_hide itself.
struct MainShow : Command<"main_show", Runs::main> {};
struct MainHide : Command<"main_hide", Runs::main> {};
struct MainLayout : Command<"main_layout", Runs::main> {
    struct Args {
        commands::MainLayout layout = commands::MainLayout::full;
    };
    static constexpr std::array fields{required<&Args::layout, read_main_layout>("layout")};
};
struct MainFullBleed : Command<"main_full_bleed", Runs::main> {
    struct Args {
        bool on = false;
    };
    static constexpr std::array fields{required<&Args::on, json::read_bool>("on")};
};

// The audio devices, asked on a task as the lectures ask them. The probes answer a permission word.
struct Microphones : Command<"microphones", Runs::task, JsonText> {};
struct RequestMicrophone : Command<"request_microphone", Runs::task, std::string> {};
struct RequestSystemAudio : Command<"request_system_audio", Runs::task, std::string> {};
struct SmokeRecordSeconds : Command<"smoke_record_seconds", Runs::main> {};

// The island and its card panel.
struct MascotShow : Command<"mascot_show", Runs::main> {
    struct Args {
        mascot::Anchor anchor = mascot::Anchor::notch;
        std::optional<mascot::Spot> spot;
    };
    static constexpr std::array fields{required<&Args::anchor, mascot::read_anchor>("anchor"),
                                       optional<&Args::spot, mascot::read_spot>("spot")};
};
struct MascotHide : Command<"mascot_hide", Runs::main> {};
struct MascotSlide : Command<"mascot_slide", Runs::main, JsonText> {
    struct Args {
        double dx = 0;
        double dy = 0;
    };
    static constexpr std::array fields{required<&Args::dx, json::read_double>("dx"),
                                       required<&Args::dy, json::read_double>("dy")};
};
struct MascotSlideEnd : Command<"mascot_slide_end", Runs::main, JsonText> {};
struct MascotPlacement : Command<"mascot_placement", Runs::main, JsonText> {};
// The panel's "big" left out or null reads as small.
struct PanelOpen : Command<"panel_open", Runs::main> {
    struct Args {
        mascot::PageSize size;
    };
    static constexpr std::array fields{optional<&Args::size, mascot::read_page_size>("big")};
};
struct PanelFit : Command<"panel_fit", Runs::main> {
    struct Args {
        double body = 0;
        mascot::PageSize size;
    };
    static constexpr std::array fields{required<&Args::body, json::read_double>("body"),
                                       optional<&Args::size, mascot::read_page_size>("big")};
};
struct PanelClose : Command<"panel_close", Runs::main> {};

// The freeze overlay and the main window's flight to the island.
struct FreezeShow : Command<"freeze_show", Runs::task> {
    struct Args {
        json::Value view;
    };
    static constexpr std::array fields{required<&Args::view, read_any>("view")};
};
struct FreezeHide : Command<"freeze_hide", Runs::main> {};
struct MainFlyToNotch : Command<"main_fly_to_notch", Runs::task> {};

// Quits the program, asking first during a lecture (Linux has no application menu or dock to quit from).
struct AppQuit : Command<"app_quit", Runs::main> {};
// The name of the student's default web browser, or null when the desktop names none. Reading the desktop's
// default applications touches files: a task, not the main thread.
struct BrowserName : Command<"browser_name", Runs::task, std::optional<std::string>> {};

}  // namespace tarvik::commands::app

namespace tarvik::commands {

using AppCommands =
    CommandList<app::CaptureStart, app::CaptureStop, app::CaptureState, app::Assist, app::Suggest,
                app::CatchUp, app::KeepGoing, app::SetMode, app::CardFeedback, app::CardDismissed,
                app::PinProfessor, app::KeysSet, app::KeysTry, app::SecureGet, app::SecureSet,
                app::SecureDelete, app::LoginItemGet, app::LoginItemSet, app::MainShow, app::MainHide,
                app::MainLayout, app::MainFullBleed, app::Microphones, app::RequestMicrophone,
                app::RequestSystemAudio, app::SmokeRecordSeconds, app::MascotShow, app::MascotHide,
                app::MascotSlide, app::MascotSlideEnd, app::MascotPlacement, app::PanelOpen, app::PanelFit,
                app::PanelClose, app::FreezeShow, app::FreezeHide, app::MainFlyToNotch, app::AppQuit,
                app::BrowserName>;
static_assert(AppCommands::size == 39);
static_assert(AppCommands::names_are_distinct());

using CommandBodies = BodyTable<AppCommands>;

}  // namespace tarvik::commands
