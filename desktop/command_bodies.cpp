#include "desktop/command_bodies.hpp"

#include "desktop/commands/main_layout.hpp"
#include "desktop/commands/microphone_commands.hpp"
#include "desktop/commands/plugin_commands.hpp"
#include "desktop/flight/fly_to_notch.hpp"
#include "desktop/freeze/freeze_overlay.hpp"
#include "desktop/recorder/capture_commands.hpp"
#include "desktop/recorder/capture_options.hpp"
#include "desktop/recorder/lecture_key_commands.hpp"
#include "desktop/recorder/live_requests.hpp"
#include "desktop/recorder/program_app.hpp"
#include "desktop/recorder/tap_helper.hpp"
#include "platform/base/sync/shared_call.hpp"
#include "platform/credentials/credential_store.hpp"
#include "platform/credentials/credential_store_secret_service.hpp"
#include "platform/opener/default_browser.hpp"
#include "platform/process/process_spawner.hpp"
#include "platform/process/process_spawner_posix.hpp"

namespace tarvik::desktop {

namespace {

namespace client = protocol::client;

// The student's requests during a lecture, each one client message to the live session.
void connect_live_requests(commands::CommandBodies& bodies,
                           const std::shared_ptr<recorder::RecorderApp>& lectures) {
    auto send = [lectures](protocol::ClientMessage message) {
        return recorder::send_live_request(*lectures, std::move(message));
    };
    bodies.assist = [lectures] { return recorder::request_assist(*lectures); };
    bodies.suggest = [send] { return send(client::Suggest{}); };
    bodies.catch_up = [lectures](std::uint8_t window_min) {
        return recorder::request_catch_up(*lectures, window_min);
    };
    bodies.keep_going = [send] { return send(client::KeepGoing{}); };
    bodies.set_mode = [send](protocol::SessionMode mode) { return send(client::SetMode{mode}); };
    bodies.card_feedback = [send](std::uint64_t at_ms, bool useful) {
        return send(client::CardFeedback{at_ms, useful});
    };
    bodies.card_dismissed = [send](std::uint64_t at_ms, protocol::CardTrigger trigger) {
        return send(client::CardDismissed{at_ms, trigger});
    };
    bodies.pin_professor = [send](std::string segment_id) {
        return send(client::PinProfessor{std::move(segment_id)});
    };
}

// The island and its card panel, on the main thread.
void connect_mascot_commands(commands::CommandBodies& bodies, const std::shared_ptr<mascot::Mascot>& mascot) {
    bodies.mascot_show = [mascot](mascot::Anchor anchor, std::optional<mascot::Spot> spot) {
        return mascot->show(anchor, spot);
    };
    bodies.mascot_hide = [mascot] { return mascot->hide(); };
    bodies.mascot_slide_json = [mascot](double dx, double dy) { return mascot->slide(dx, dy); };
    bodies.mascot_slide_end_json = [mascot] { return mascot->slide_end(); };
    bodies.mascot_placement_json = [mascot] { return mascot->placement(); };
    bodies.panel_open = [mascot](const mascot::PageSize& size) { return mascot->panel_open(size); };
    bodies.panel_fit = [mascot](double body, const mascot::PageSize& size) {
        return mascot->panel_fit(body, size);
    };
    bodies.panel_close = [mascot] { return mascot->panel_close(); };
}

// The freeze overlay and the main window's flight to the island.
void connect_overlay_commands(commands::CommandBodies& bodies, shell::App& app, const NativePanels& panels) {
    auto overlay = freeze::FreezeOverlay::make(app, panels.service, panels.product_name);
    bodies.freeze_show = [overlay](const json::Value& view) { return overlay->show(view); };
    bodies.freeze_hide = [overlay] { return overlay->hide(); };
    // Without the mascot the flight has no island to aim at, and the command only hides the main window.
    auto island = [shown = panels.mascot]() -> Result<mascot::IslandLayout> {
        if (!shown) {
            return fail("no mascot window");
        }
        return shown->notch_layout();
    };
    bodies.main_fly_to_notch = [services = flight::FlightServices{&app, &panels.service, std::move(island)}] {
        return flight::main_fly_to_notch(services);
    };
}

}  // namespace

ProgramCommands connect_command_bodies(shell::App& app, const std::string& identifier,
                                       std::shared_ptr<platform::LoginItem> login_item,
                                       platform::GlobalShortcuts& shortcuts, const NativePanels& panels) {
    ProgramCommands program;
    commands::CommandBodies& bodies = program.bodies;

    // A lecture starts on the command's task and is installed on the main thread; it stops from there.
    auto lectures = recorder::make_program_recorder_app(app, shortcuts);
    bodies.capture_start = [lectures](const recorder::CaptureOptions& options) {
        return recorder::capture_start(*lectures, options);
    };
    bodies.capture_stop = [lectures] { return recorder::capture_stop(*lectures); };
    program.quit = std::make_shared<QuitFlow>(app, lectures, panels.product_name);
    bodies.app_quit = [quit = program.quit]() -> Result<void> {
        quit->request();
        return {};
    };
    bodies.capture_state_json = [lectures]() -> Result<std::string> {
        auto payload = recorder::capture_state(*lectures);
        if (!payload) {
            return fail(std::move(payload.error()));
        }
        return recorder::capture_state_json(*payload);
    };
    connect_live_requests(bodies, lectures);

    bodies.keys_set = [lectures](const recorder::LectureKeys& keys) {
        return recorder::keys_set(*lectures, keys);
    };
    bodies.keys_try = [&shortcuts](const std::string& chord) { return recorder::keys_try(shortcuts, chord); };
    program.on_lecture_key = [lectures](const platform::KeyChord& chord, platform::ShortcutState state) {
        recorder::on_lecture_key(*lectures, chord, state);
    };

    bodies.main_layout = [layouts = std::make_shared<commands::MainLayouts>(app)](
                             commands::MainLayout layout) { return layouts->apply(layout); };
    bodies.main_full_bleed = [&app](bool on) { return commands::set_main_full_bleed(app, on); };

    // The device commands ask the audio server on the command's task, as the lectures do.
    bodies.microphones_json = [devices = lectures->audio_devices] {
        return commands::microphones_json(commands::list_input_devices(*devices));
    };
    bodies.request_microphone = [devices = lectures->audio_devices] {
        return commands::probe_microphone(devices);
    };

    // The system-audio probe runs the tap helper for a second on the command's task; callers that ask while a
    // probe runs share its answer, so a burst of requests runs one helper.
    bodies.request_system_audio = [spawner = platform::make_posix_spawner(),
                                   probe = std::make_shared<platform::SharedCall<std::string>>()] {
        return probe->run(
            [&] { return recorder::probe_system_audio(*spawner, recorder::tap_helper_command()); });
    };
    // This build never asks the page for an automatic test recording.
    bodies.smoke_record_seconds = [] { return Result<void>(); };

    if (panels.mascot) {
        connect_mascot_commands(bodies, panels.mascot);
    }
    connect_overlay_commands(bodies, app, panels);
    bodies.browser_name = platform::default_browser_name;

    commands::connect_plugin_commands(bodies, {std::make_shared<commands::SecureStoreCommands>(
                                                   identifier, platform::make_secret_service_store),
                                               std::move(login_item)});
    return program;
}

}  // namespace tarvik::desktop
