// The services a lecture uses, bundled as one small copyable handle: every thread, task and sink of a lecture
// keeps its own copy. The shell's real services fill it at start-up; tests fill it with in-memory doubles.
//
// Threads: a copy may be used from any thread; each service states its own rules.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "desktop/recorder/transport_link.hpp"
#include "platform/audio/audio_devices.hpp"
#include "platform/base/result/result.hpp"
#include "platform/keep_awake/keep_awake.hpp"
#include "platform/process/process_spawner.hpp"
#include "platform/shell/event_emitter.hpp"
#include "platform/shell/main_thread.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tarvik::recorder {

struct AppState;

// Starts a named thread; failing is how a lecture learns that the system cannot give it one.
using ThreadStarter = std::function<Result<std::thread>(std::string_view name, std::function<void()> body)>;

struct RecorderApp {
    std::shared_ptr<shell::EventEmitter> events;  // to every window
    std::shared_ptr<shell::MainThread> main_thread;
    std::shared_ptr<platform::GlobalShortcuts> shortcuts;
    std::shared_ptr<platform::ProcessSpawner> processes;
    std::shared_ptr<platform::KeepAwake> keep_awake;
    std::shared_ptr<platform::AudioDevices> audio_devices;
    boost::asio::any_io_executor executor;  // the asynchronous runtime: session and events tasks
    TransportFactory open_transport;
    // The command layer's state, owned by whoever made the bundle. Weak because the state owns the live
    // lecture, and the lecture's parts hold copies of this bundle.
    std::weak_ptr<AppState> state;
    ThreadStarter start_thread;
};

// The platform's named threads.
ThreadStarter named_thread_starter();

}  // namespace tarvik::recorder
