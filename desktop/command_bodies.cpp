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

namespace app = commands::app;
namespace client = protocol::client;

// The student's requests during a lecture, each one client message to the live session.
void connect_live_requests(commands::CommandBodies& bodies,
                           const std::shared_ptr<recorder::RecorderApp>& lectures) {
    auto send = [lectures](protocol::ClientMessage message) {
        return recorder::send_live_request(*lectures, std::move(message));
    };
    bodies.set<app::Assist>([lectures] { return recorder::request_assist(*lectures); });
    bodies.set<app::Suggest>([send] { return send(client::Suggest{}); });
    bodies.set<app::CatchUp>([lectures](const client::CatchUp& request) {
        return recorder::request_catch_up(*lectures, request.window_min);
    });
    bodies.set<app::KeepGoing>([send] { return send(client::KeepGoing{}); });
    // These commands' arguments are the client messages themselves.
    bodies.set<app::SetMode>(send);
    bodies.set<app::CardFeedback>(send);
    bodies.set<app::CardDismissed>(send);
    bodies.set<app::PinProfessor>(send);
}

// The island and its card panel, on the main thread.
void connect_mascot_commands(commands::CommandBodies& bodies, const std::shared_ptr<mascot::Mascot>& mascot) {
    bodies.set<app::MascotShow>(
        [mascot](const app::MascotShow::Args& args) { return mascot->show(args.anchor, args.spot); });
    bodies.set<app::MascotHide>([mascot] { return mascot->hide(); });
    bodies.set<app::MascotSlide>(
        [mascot](const app::MascotSlide::Args& args) { return mascot->slide(args.dx, args.dy); });
    bodies.set<app::MascotSlideEnd>([mascot] { return mascot->slide_end(); });
    bodies.set<app::MascotPlacement>([mascot] { return mascot->placement(); });
    bodies.set<app::PanelOpen>(
        [mascot](const app::PanelOpen::Args& args) { return mascot->panel_open(args.size); });
    bodies.set<app::PanelFit>(
        [mascot](const app::PanelFit::Args& args) { return mascot->panel_fit(args.body, args.size); });
    bodies.set<app::PanelClose>([mascot] { return mascot->panel_close(); });
}

// The freeze overlay and the main window's flight to the island.
void connect_overlay_commands(commands::CommandBodies& bodies, shell::App& app, const NativePanels& panels) {
    auto overlay = freeze::FreezeOverlay::make(app, panels.service, panels.product_name);
    bodies.set<app::FreezeShow>(
        [overlay](const app::FreezeShow::Args& args) { return overlay->show(args.view); });
    bodies.set<app::FreezeHide>([overlay] { return overlay->hide(); });
    // Without the mascot the flight has no island to aim at, and the command only hides the main window.
    auto island = [shown = panels.mascot]() -> Result<mascot::IslandLayout> {
        if (!shown) {
            return fail("no mascot window");
        }
        return shown->notch_layout();
    };
    bodies.set<app::MainFlyToNotch>(
        [services = flight::FlightServices{&app, &panels.service, std::move(island)}] {
            return flight::main_fly_to_notch(services);
        });
}

}  // namespace

ProgramCommands connect_command_bodies(shell::App& app, const std::string& identifier,
                                       std::shared_ptr<platform::LoginItem> login_item,
                                       platform::GlobalShortcuts& shortcuts, const NativePanels& panels) {
    ProgramCommands program;
    commands::CommandBodies& bodies = program.bodies;

    // A lecture starts on the command's task and is installed on the main thread; it stops from there.
    auto lectures = recorder::make_program_recorder_app(app, shortcuts);
    bodies.set<app::CaptureStart>([lectures](const app::CaptureStart::Args& args) {
        return recorder::capture_start(*lectures, args.options);
    });
    bodies.set<app::CaptureStop>([lectures] { return recorder::capture_stop(*lectures); });
    program.quit = std::make_shared<QuitFlow>(app, lectures, panels.product_name);
    bodies.set<app::AppQuit>([quit = program.quit]() -> Result<void> {
        quit->request();
        return {};
    });
    bodies.set<app::CaptureState>([lectures]() -> Result<std::string> {
        auto payload = recorder::capture_state(*lectures);
        if (!payload) {
            return fail(std::move(payload.error()));
        }
        return recorder::capture_state_json(*payload);
    });
    connect_live_requests(bodies, lectures);

    bodies.set<app::KeysSet>(
        [lectures](const app::KeysSet::Args& args) { return recorder::keys_set(*lectures, args.keys); });
    bodies.set<app::KeysTry>(
        [&shortcuts](const app::KeysTry::Args& args) { return recorder::keys_try(shortcuts, args.chord); });
    program.on_lecture_key = [lectures](const platform::KeyChord& chord, platform::ShortcutState state) {
        recorder::on_lecture_key(*lectures, chord, state);
    };

    bodies.set<app::MainLayout>(
        [layouts = std::make_shared<commands::MainLayouts>(app)](const app::MainLayout::Args& args) {
            return layouts->apply(args.layout);
        });
    bodies.set<app::MainFullBleed>(
        [&app](const app::MainFullBleed::Args& args) { return commands::set_main_full_bleed(app, args.on); });

    // The device commands ask the audio server on the command's task, as the lectures do.
    bodies.set<app::Microphones>([devices = lectures->audio_devices] {
        return commands::microphones_json(commands::list_input_devices(*devices));
    });
    bodies.set<app::RequestMicrophone>(
        [devices = lectures->audio_devices] { return commands::probe_microphone(devices); });

    // The system-audio probe runs the tap helper for a second on the command's task; callers that ask while a
    // probe runs share its answer, so a burst of requests runs one helper.
    bodies.set<app::RequestSystemAudio>([spawner = platform::make_posix_spawner(),
                                         probe = std::make_shared<platform::SharedCall<std::string>>()] {
        return probe->run(
            [&] { return recorder::probe_system_audio(*spawner, recorder::tap_helper_command()); });
    });
    // This build never asks the page for an automatic test recording.
    bodies.set<app::SmokeRecordSeconds>([] { return Result<void>(); });

    if (panels.mascot) {
        connect_mascot_commands(bodies, panels.mascot);
    }
    connect_overlay_commands(bodies, app, panels);
    bodies.set<app::BrowserName>(platform::default_browser_name);

    commands::connect_plugin_commands(bodies, {std::make_shared<commands::SecureStoreCommands>(
                                                   identifier, platform::make_secret_service_store),
                                               std::move(login_item)});
    return program;
}

}  // namespace tarvik::desktop
