#pragma once
// `main_fly_to_notch`: hides the main window, first flying a picture of its page into the spot under the
// mascot island where the live cards appear, when it can.
//
// Threads: the command runs on a command worker, which is a blocking thread, so it waits for the flight
// there. The flight runs on the main thread: the skip checks, the web view's snapshot, and the picture's
// panels with their frame ticks. Exactly one side hides the main window (flight_wait.hpp).

#include <functional>
#include <memory>

#include "desktop/mascot/placement.hpp"
#include "platform/base/result/result.hpp"
#include "platform/panels/panels.hpp"
#include "platform/shell/app.hpp"

namespace tarvik::flight {

inline constexpr double kCornerRadius = 16;

struct FlightServices {
    shell::App* app = nullptr;
    platform::Panels* panels = nullptr;
    // The island's layout on the screen the flight aims at; main thread.
    std::function<Result<mascot::IslandLayout>()> island;
};

// The command, on a worker thread. Errors: "no main window", the shell's when the flight cannot be handed
// to the main thread.
Result<void> main_fly_to_notch(const FlightServices& services);

// Makes the pixels outside a rectangle with corners of `radius` pixels clear.
void round_corners(platform::Image& image, double radius);

}  // namespace tarvik::flight
