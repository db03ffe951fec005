/*
 * Fills the lecture's service bundle with the desktop's real services. A function-local static
 * runs one io thread for all lectures, while the returned handle owns bundle and state together.
 */
#include "desktop/recorder/program_app.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/session_transport.hpp"
#include "platform/audio/audio_devices_pulse.hpp"
#include "platform/base/thread/named_thread.hpp"
#include "platform/keep_awake/keep_awake_logind.hpp"
#include "platform/process/process_spawner_posix.hpp"

namespace tarvik::recorder {

namespace {

// One thread runs every lecture's session and events tasks; they mostly wait on sockets and channels.
struct Runtime {
    boost::asio::io_context io;
    // Keeps `io.run()` from returning while no task is pending; declared after `io`, which it
    // refers to.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work =
        boost::asio::make_work_guard(io);
    std::thread thread;

    Runtime() {
        auto started = platform::start_named_thread("tv-runtime", [this] { io.run(); });
        if (started) {
            thread = std::move(*started);
        }
    }
    // `stop()` makes `run()` return without waiting for pending work; the join must precede the
    // destruction of `io`.
    ~Runtime() {
        work.reset();
        io.stop();
        if (thread.joinable()) {
            thread.join();
        }
    }
};

// A handle on something that outlives every lecture.
template <class T>
std::shared_ptr<T> unowned(T& lasting) {
    // Aliases an empty owner, so nothing is ever deleted. A `weak_ptr` made from it counts as
    // expired.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &lasting);
}

}  // namespace

std::shared_ptr<RecorderApp> make_program_recorder_app(shell::App& app,
                                                       platform::GlobalShortcuts& shortcuts) {
    static Runtime runtime;
    // The bundle refers to its state only weakly, so the state is kept beside it; the aliasing
    // handle below keeps both alive.
    struct Owned {
        RecorderApp app;
        std::shared_ptr<AppState> state = std::make_shared<AppState>();
    };
    auto owned = std::make_shared<Owned>();
    std::shared_ptr<RecorderApp> recorder_app(owned, &owned->app);
    recorder_app->events = unowned<shell::EventEmitter>(app);
    recorder_app->main_thread = unowned<shell::MainThread>(app);
    recorder_app->shortcuts = unowned(shortcuts);
    recorder_app->processes = platform::make_posix_spawner();
    recorder_app->keep_awake = platform::make_logind_keep_awake();
    recorder_app->audio_devices = platform::make_pulse_audio_devices();
    recorder_app->executor = runtime.io.get_executor();
    recorder_app->state = owned->state;
    recorder_app->start_thread = named_thread_starter();
    recorder_app->open_transport = session_transport_factory(runtime.io.get_executor());
    return recorder_app;
}

}  // namespace tarvik::recorder
