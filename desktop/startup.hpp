#pragma once
// Program start-up: the shell with its plug-ins, hooks and the application context, then the main loop.

namespace tarvik::desktop {

// Builds and runs the program; ends the process with the main loop's exit status, or 101 after a fatal
// start-up failure. Main thread. `argv` is read only for the test build's flags (the shell passes
// URLs among the arguments to the running instance as deep links).
[[noreturn]] void run(int argc, char** argv);

}  // namespace tarvik::desktop
