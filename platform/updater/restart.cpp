/*
 * Finds the program's own executable and replaces the process with a new run of it, using Linux's
 * /proc and execv.
 */
#include "platform/updater/restart.hpp"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace tarvik::platform {

std::filesystem::path running_executable() {
    // The link is read on the first call and kept, so that call must come before an update
    // replaces the file.
    static const std::filesystem::path program = [] {
        std::error_code error;
        auto path = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path("/proc/self/exe") : path;
    }();
    return program;
}

Result<void> restart_process(const std::filesystem::path& program) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string command_line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < command_line.size();) {
        const std::size_t end = command_line.find('\0', start);
        // For the last argument without a closing NUL, end is npos and substr stops at the end of
        // the text.
        arguments.push_back(command_line.substr(start, end - start));
        start = end == std::string::npos ? command_line.size() : end + 1;
    }
    if (arguments.empty()) {
        arguments.push_back(program.string());
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        // The pointers refer into arguments, which must not change before execv.
        argv.push_back(argument.data());
    }
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    return fail("could not restart " + program.string() + ": " + std::generic_category().message(errno));
}

}  // namespace tarvik::platform
