/*
 * Installs the GLib log first, then runs the desktop with the command line.
 */
#include "desktop/startup.hpp"
#include "platform/log/log_glib.hpp"

int main(int argc, char** argv) {
    tarvik::platform::install_glib_log();
    tarvik::desktop::run(argc, argv);
}
