// Prints what request_system_audio answers on this computer: "granted", "denied" or "unsupported". It looks
// for the tap helper beside itself, as the desktop program does.
#include <iostream>

#include "desktop/recorder/tap_helper.hpp"
#include "platform/process/process_spawner.hpp"
#include "platform/process/process_spawner_posix.hpp"

int main() {
    tarvik::recorder::RecorderApp app;
    app.processes = tarvik::platform::make_posix_spawner();
    std::cout << tarvik::recorder::request_system_audio(app) << "\n";
    return 0;
}
