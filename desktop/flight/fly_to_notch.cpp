#include "desktop/flight/fly_to_notch.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "desktop/commands/main_window.hpp"
#include "desktop/flight/flight_path.hpp"
#include "desktop/flight/flight_wait.hpp"
#include "platform/log/log.hpp"

namespace tarvik::flight {

namespace {

constexpr platform::Log log("flight");
constexpr auto kWarning = platform::LogLevel::warning;

// The picture lets clicks through, never takes the keyboard and stays out of the task bar.
constexpr platform::PanelStyle kPictureStyle{
    .keep_above = true, .on_every_desktop = true, .skip_taskbar = true, .takes_focus = false};

// The picture and the black cover over it that darkens it, moved together.
struct Picture {
    std::shared_ptr<platform::Panel> image;
    std::shared_ptr<platform::Panel> cover;
    platform::Frame source;
    platform::Frame target;
    std::optional<std::chrono::nanoseconds> start;  // the frame time of its first frame
    bool ended = false;
    platform::Cancel stop_ticks;
};

std::string next_label() {
    static std::atomic<unsigned> flights = 0;
    return "flight-" + std::to_string(++flights);
}

platform::Image black_like(const platform::Image& image) {
    platform::Image black{image.width, image.height, std::vector<std::uint8_t>(image.pixels.size())};
    for (std::size_t alpha = 3; alpha < black.pixels.size(); alpha += 4) {
        black.pixels[alpha] = 0xff;  // premultiplied black: colour bytes 0
    }
    return black;
}

void end_picture(Picture& picture) {
    if (picture.ended) {
        return;
    }
    picture.ended = true;
    if (picture.stop_ticks) {
        std::exchange(picture.stop_ticks, nullptr)();
    }
    for (const auto& panel : {picture.cover, picture.image}) {
        log.if_failed(kWarning, "take the flying picture away", panel->order_out());
        log.if_failed(kWarning, "destroy the flying picture", panel->destroy());
    }
}

// One frame of the flight; false once the picture has reached its end (the timer then takes it away, outside
// the frame clock's own call).
bool draw(Picture& picture, std::chrono::nanoseconds frame_time) {
    if (picture.ended) {
        return false;
    }
    if (!picture.start) {
        picture.start = frame_time;
    }
    const FlightFrame frame = flight_frame(picture.source, picture.target, frame_time - *picture.start);
    // One frame of many: a frame that fails is made good by the next.
    for (const auto& panel : {picture.image, picture.cover}) {
        log.if_failed(platform::LogLevel::debug, "move the flying picture", panel->set_frame(frame.frame));
    }
    log.if_failed(platform::LogLevel::debug, "fade the flying picture",
                  picture.image->set_opacity(frame.opacity));
    log.if_failed(platform::LogLevel::debug, "darken the flying picture",
                  picture.cover->set_opacity(frame.darkness * frame.opacity));
    return !frame.ended;
}

// The picture over the main window's page, ordered in; none when the desktop refuses a panel.
std::shared_ptr<Picture> order_in_picture(platform::Panels& panels, platform::Image image,
                                          platform::Frame source, platform::Frame target) {
    // The corners are rounded on the picture itself, so they shrink with it.
    round_corners(image, kCornerRadius * (source.width > 0 ? image.width / source.width : 1));
    platform::Image cover_image = black_like(image);
    const std::string label = next_label();
    auto shown = panels.make_image_panel(label, source, std::move(image), kPictureStyle);
    if (!shown) {
        log.warning("could not show the flying picture: " + shown.error());
        return nullptr;
    }
    auto cover = panels.make_image_panel(label + "-cover", source, std::move(cover_image), kPictureStyle);
    if (!cover) {
        log.warning("could not show the flying picture's cover: " + cover.error());
        log.if_failed(kWarning, "destroy the flying picture", (*shown)->destroy());
        return nullptr;
    }
    auto picture =
        std::make_shared<Picture>(Picture{*shown, *cover, source, target, std::nullopt, false, nullptr});
    for (const auto& panel : {picture->image, picture->cover}) {
        log.if_failed(kWarning, "let clicks through the flying picture",
                      panel->set_input_region(std::vector<platform::Frame>{}));
    }
    log.if_failed(kWarning, "make the picture's cover clear", picture->cover->set_opacity(0));
    log.if_failed(kWarning, "bring the flying picture to the front", picture->image->order_front());
    log.if_failed(kWarning, "bring the picture's cover to the front", picture->cover->order_front());
    return picture;
}

// Hides the main window and tells the waiter; then flies the picture, when there is one.
void run_flight(const FlightServices& services, FlightLink& link, const std::shared_ptr<Picture>& picture) {
    log.if_failed(kWarning, "hide the main window", commands::hide_main_window(*services.app));
    link.hidden.send(Hidden{});
    if (!picture) {
        return;
    }
    picture->stop_ticks = picture->image->each_frame(
        [picture](std::chrono::nanoseconds frame_time) { return draw(*picture, frame_time); });
    // The flight ends on time even when the desktop draws no frame of it.
    services.panels->after(kFlightEnd, [picture] { end_picture(*picture); });
}

// The snapshot's completion, on the main thread.
void launch(const FlightServices& services, FlightLink link, platform::Frame source,
            Result<platform::Image> image) {
    if (!link.claim->claim()) {
        return;  // the waiter gave up and hid the window itself
    }
    std::shared_ptr<Picture> picture;
    if (image && services.app->is_main_thread()) {
        if (auto island = services.island()) {
            picture = order_in_picture(*services.panels, std::move(*image), source, flight_target(*island));
        }
    }
    run_flight(services, link, picture);
}

// Whether the main window can fly: shown, not minimised, not in full screen, and the student has not asked
// for fewer animations. Its page's frame on the desktop goes to `source`.
bool can_fly(shell::Window& window, platform::Panels& panels, platform::Frame& source) {
    auto visible = window.is_visible();
    if (!visible || !*visible) {
        return false;
    }
    auto minimized = window.is_minimized();
    if (!minimized || *minimized) {
        return false;
    }
    auto fullscreen = window.is_fullscreen();
    if (!fullscreen || *fullscreen) {
        return false;
    }
    // The page fills the window; without a frame from the window manager its position is the window's.
    auto position = window.position();
    auto size = window.inner_size();
    if (!position || !size) {
        return false;
    }
    source = {static_cast<double>(position->x), static_cast<double>(position->y),
              static_cast<double>(size->width), static_cast<double>(size->height)};
    return !panels.reduce_motion();
}

void start_flight(const FlightServices& services, const std::shared_ptr<shell::Window>& window,
                  FlightLink link) {
    platform::Frame source;
    if (!can_fly(*window, *services.panels, source)) {
        if (link.claim->claim()) {
            run_flight(services, link, nullptr);
        }
        return;
    }
    services.panels->snapshot(
        *window, [services, link = std::move(link), source](Result<platform::Image> image) mutable {
            launch(services, std::move(link), source, std::move(image));
        });
}

}  // namespace

void round_corners(platform::Image& image, double radius) {
    const double r = std::min({radius, image.width / 2.0, image.height / 2.0});
    if (!(r > 0) || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return;
    }
    const int reach = static_cast<int>(std::ceil(r));
    for (int y = 0; y < std::min(reach, image.height); ++y) {
        for (int x = 0; x < std::min(reach, image.width); ++x) {
            // The pixel's centre against the corner circle's centre, for each of the four corners.
            const double dx = r - (x + 0.5);
            const double dy = r - (y + 0.5);
            if (dx * dx + dy * dy <= r * r) {
                continue;
            }
            for (const auto& [px, py] :
                 {std::pair{x, y}, std::pair{image.width - 1 - x, y}, std::pair{x, image.height - 1 - y},
                  std::pair{image.width - 1 - x, image.height - 1 - y}}) {
                const std::size_t at = (static_cast<std::size_t>(py) * image.width + px) * 4;
                std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(at), 4, 0);
            }
        }
    }
}

Result<void> main_fly_to_notch(const FlightServices& services) {
    std::shared_ptr<shell::Window> window = services.app->window(commands::kMainWindow);
    if (!window) {
        return fail("no main window");
    }
    auto [flight, waiter] = make_flight_links();
    // A task dropped unrun drops the flight's end with it, which ends the wait at once.
    auto posted = services.app->run_on_main([services, window, flight = std::move(flight)]() mutable {
        start_flight(services, window, std::move(flight));
    });
    if (!posted) {
        return fail(std::move(posted.error()));
    }
    if (wait_flight(waiter)) {
        return commands::hide_main_window(*services.app);
    }
    return {};
}

}  // namespace tarvik::flight
