// Starting helper programs with piped standard streams and reading what they write.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/result/result.hpp"

namespace tarvik::platform {

struct ProcessCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
    // How long a child may take to end once asked to stop (its standard input closed) before it is killed.
    std::chrono::milliseconds stop_grace{5000};

    // The program of that name in the directory of the running executable; an error when that directory
    // cannot be determined.
    static Result<ProcessCommand> beside_executable(const std::string& name);
};

// Output arrives raw: byte chunks in the order read, neither split into lines nor decoded.
struct StdoutChunk {
    std::vector<std::uint8_t> bytes;
};
struct StderrChunk {
    std::vector<std::uint8_t> bytes;
};
// A failure of the spawner's own while it watched the process (a read error, say).
struct SpawnerError {
    std::string text;
};
// The last event of a process: sent once both of its output pipes have ended and it has exited. The exit code
// is absent when a signal ended it.
struct Terminated {
    std::optional<std::int32_t> exit_code;
};

using ProcessEvent = std::variant<StdoutChunk, StderrChunk, SpawnerError, Terminated>;

// Called with each event of one process, one call at a time, from a thread of the spawner's own. It is
// released after Terminated, which tells a channel behind it that no event will follow.
using ProcessEventSink = std::function<void(ProcessEvent)>;

// Holds the write end of the child's standard input. Closing it (or destroying the handle) is how the owner
// asks a helper to stop; a child that has not ended `stop_grace` later is killed (SIGKILL), so that a helper
// stuck in a write or a lock cannot outlive its use.
class ChildHandle {
  public:
    virtual ~ChildHandle() = default;
    virtual void close_stdin() = 0;
    virtual int pid() const = 0;
};

class ProcessSpawner {
  public:
    virtual ~ProcessSpawner() = default;
    // Starts the program with standard input, output and error piped. Any thread.
    virtual Result<std::unique_ptr<ChildHandle>> spawn(const ProcessCommand& command,
                                                       ProcessEventSink sink) = 0;
};

}  // namespace tarvik::platform
