// Restarts itself once through restart_process and then prints the arguments it was started with.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/updater/restart.hpp"

int main(int argc, char** argv) {
    const auto program = tarvik::platform::running_executable();
    if (std::getenv("RESTART_PROBE_RESTARTED") == nullptr) {
        setenv("RESTART_PROBE_RESTARTED", "1", 1);
        const auto restarted = tarvik::platform::restart_process(program);
        std::fprintf(stderr, "%s\n", restarted.error().c_str());
        return 1;
    }
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        arguments += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    std::printf("restarted with %s\n", arguments.c_str());
    return 0;
}
