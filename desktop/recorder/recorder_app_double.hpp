// A lecture's services in memory, for tests: the shell's events, shortcuts, helper processes, keep-awake,
// audio devices, named threads that can be refused, and a session transport that records every command.
// One trace records, in order, the moments a lecture's resources are let go, so tests can check release
// orders across services.
//
// Threads: every member may be used from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/recorder/capture_options.hpp"
#include "desktop/recorder/recorder_app.hpp"
#include "desktop/recorder/session_events.hpp"
#include "platform/audio/audio_devices_double.hpp"
#include "platform/base/result/result.hpp"
#include "platform/keep_awake/keep_awake_double.hpp"
#include "platform/process/process_spawner_double.hpp"
#include "platform/shell/shell_double.hpp"
#include "platform/shortcuts/global_shortcuts_double.hpp"

namespace tarvik::recorder {

// Lines appended in the order things happen ("helper stdin closed", "keep-awake released", "unregister <id>",
// "transport released", "commands closed", ...).
class Trace {
  public:
    void add(std::string line);
    std::vector<std::string> lines() const;
    // Waits (generously bounded) until the line has been added; false when it never came.
    bool wait_for(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<std::string> lines_;
};

// What a lecture sent on its transport's command channel, as text: "start <ms>", "packets <ms>",
// "end <ms>", "self_speech <from> <to>", "stop", and a request as its JSON text ({"type":"assist"}).
class CommandLog {
  public:
    std::vector<std::string> commands() const;
    bool wait_for(const std::string& command,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // From now on sends are refused, as after the session task ended.
    void close();
    bool closed() const;
    // Every sender is gone.
    bool wait_released(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Where "commands closed" goes when the last sender is released.
    void trace_to(std::shared_ptr<Trace> trace);

  private:
    friend class RecordingCommands;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> commands_;
    int senders_ = 0;
    bool closed_ = false;
    std::shared_ptr<Trace> trace_;
};

std::unique_ptr<TransportCommands> recording_commands(std::shared_ptr<CommandLog> log);

// The session transport of one lecture as a test sees it.
struct TransportRecord {
    SessionSettings settings;
    std::shared_ptr<CommandLog> log;
    bool session_started = false;
    std::optional<SessionEventsInputs> events;  // what start_events received
};

class RecorderAppDouble {
  public:
    RecorderAppDouble();

    RecorderApp app() const;

    // The thread of that name will not start ("no threads left").
    void refuse_thread(const std::string& name);
    // The next transport cannot be made.
    void refuse_transport(std::string text);
    std::size_t transport_count() const;
    TransportRecord& transport(std::size_t index);

    // Payloads of the events of that name, in order.
    std::vector<std::string> payloads(std::string_view event) const;

    // A microphone named "Built-in Microphone", the default input, 16 kHz mono PCM16.
    void add_microphone();

    std::shared_ptr<shell::ShellDouble> shell = std::make_shared<shell::ShellDouble>();
    std::shared_ptr<Trace> trace = std::make_shared<Trace>();
    std::shared_ptr<platform::GlobalShortcutsDouble> shortcuts;
    std::shared_ptr<platform::ProcessSpawnerDouble> processes =
        std::make_shared<platform::ProcessSpawnerDouble>();
    std::shared_ptr<platform::KeepAwakeDouble> keep_awake = std::make_shared<platform::KeepAwakeDouble>();
    std::shared_ptr<platform::AudioDevicesDouble> audio = std::make_shared<platform::AudioDevicesDouble>();
    std::shared_ptr<AppState> state;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// A whole options record for a lecture in that venue, for tests that care about nothing else in it.
CaptureOptions lecture_options(Venue venue);

// capture_start as the program runs it: on a task thread, while the calling thread (the ShellDouble's main
// thread) serves the install step it posts.
Result<void> capture_start_on_task(RecorderAppDouble& doubles, const RecorderApp& app,
                                   const CaptureOptions& options);

}  // namespace tarvik::recorder
