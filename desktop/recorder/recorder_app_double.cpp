/*
 * Builds a lecture's service bundle from in-memory doubles and records what the lecture does with
 * them. Thin wrappers pass calls on to the platform doubles and add a line to one shared `Trace`,
 * so the order of releases can be compared across services. Each opened transport leaves a
 * `TransportRecord` whose `CommandLog` takes the commands as text and counts the live senders. The
 * bundle's closures reach the double's own data through weak pointers, because the records can
 * hold copies of the bundle. Logs and trace have their own mutexes and wake waiting tests when
 * something is added.
 */
#include "desktop/recorder/recorder_app_double.hpp"

#include <algorithm>
#include <future>
#include <map>
#include <type_traits>
#include <utility>

#include "desktop/recorder/app_state.hpp"
#include "desktop/recorder/capture_commands.hpp"

namespace tarvik::recorder {

namespace {

using namespace std::chrono_literals;

class TracingHold final : public platform::AwakeHold {
  public:
    TracingHold(std::unique_ptr<platform::AwakeHold> inner, std::shared_ptr<Trace> trace)
        : inner_(std::move(inner)), trace_(std::move(trace)) {}
    ~TracingHold() override {
        // Released before the line is added, so a test that waits for the line finds the hold
        // already gone.
        inner_.reset();
        trace_->add("keep-awake released");
    }
    TracingHold(const TracingHold&) = delete;
    TracingHold& operator=(const TracingHold&) = delete;

  private:
    std::unique_ptr<platform::AwakeHold> inner_;
    std::shared_ptr<Trace> trace_;
};

class TracingKeepAwake final : public platform::KeepAwake {
  public:
    TracingKeepAwake(std::shared_ptr<platform::KeepAwake> inner, std::shared_ptr<Trace> trace)
        : inner_(std::move(inner)), trace_(std::move(trace)) {}
    std::unique_ptr<platform::AwakeHold> hold(const std::string& reason) override {
        return std::make_unique<TracingHold>(inner_->hold(reason), trace_);
    }

  private:
    std::shared_ptr<platform::KeepAwake> inner_;
    std::shared_ptr<Trace> trace_;
};

// The handle also owns the child's event sink: a helper ends once its handle is gone, and with it the sink
// (the spawner double keeps only a weak path to it, as a real spawner drops the sink when the child exits).
class TracingChild final : public platform::ChildHandle {
  public:
    TracingChild(std::unique_ptr<platform::ChildHandle> inner, std::shared_ptr<Trace> trace,
                 std::shared_ptr<platform::ProcessEventSink> sink)
        : inner_(std::move(inner)), trace_(std::move(trace)), sink_(std::move(sink)) {}
    // Dropping the handle counts as closing stdin.
    ~TracingChild() override { close_stdin(); }
    TracingChild(const TracingChild&) = delete;
    TracingChild& operator=(const TracingChild&) = delete;
    void close_stdin() override {
        // An explicit close followed by the destructor must leave one line in the trace and reach
        // the inner handle once.
        if (!closed_) {
            closed_ = true;
            inner_->close_stdin();
            trace_->add("helper stdin closed");
        }
    }
    int pid() const override { return inner_->pid(); }

  private:
    std::unique_ptr<platform::ChildHandle> inner_;
    std::shared_ptr<Trace> trace_;
    std::shared_ptr<platform::ProcessEventSink> sink_;
    bool closed_ = false;
};

class TracingSpawner final : public platform::ProcessSpawner {
  public:
    TracingSpawner(std::shared_ptr<platform::ProcessSpawner> inner, std::shared_ptr<Trace> trace)
        : inner_(std::move(inner)), trace_(std::move(trace)) {}
    Result<std::unique_ptr<platform::ChildHandle>> spawn(const platform::ProcessCommand& command,
                                                         platform::ProcessEventSink sink) override {
        // The sink moves into shared ownership: the child handle gets the strong reference, the
        // inner spawner's callback a weak one. When spawning fails, `owned` is the last reference
        // and the sink goes on return.
        auto owned = std::make_shared<platform::ProcessEventSink>(std::move(sink));
        auto child = inner_->spawn(command, [weak = std::weak_ptr(owned)](platform::ProcessEvent event) {
            // The lock keeps the sink alive for the length of the call, even if the handle is
            // dropped on another thread meanwhile. Events that come after the handle is gone are
            // discarded.
            if (auto alive = weak.lock()) {
                (*alive)(std::move(event));
            }
        });
        if (!child) {
            return fail(child.error());
        }
        return std::make_unique<TracingChild>(std::move(*child), trace_, std::move(owned));
    }

  private:
    std::shared_ptr<platform::ProcessSpawner> inner_;
    std::shared_ptr<Trace> trace_;
};

class TracingShortcuts final : public platform::GlobalShortcuts {
  public:
    TracingShortcuts(std::shared_ptr<platform::GlobalShortcuts> inner, std::shared_ptr<Trace> trace)
        : inner_(std::move(inner)), trace_(std::move(trace)) {}
    Result<void> register_chord(const KeyChord& chord) override {
        // Added before the call, so the line tells of an attempt; a refused chord leaves it too.
        trace_->add("register " + std::to_string(chord.id));
        return inner_->register_chord(chord);
    }
    void unregister_chord(const KeyChord& chord) override {
        trace_->add("unregister " + std::to_string(chord.id));
        inner_->unregister_chord(chord);
    }
    bool is_registered(const KeyChord& chord) override { return inner_->is_registered(chord); }

  private:
    std::shared_ptr<platform::GlobalShortcuts> inner_;
    std::shared_ptr<Trace> trace_;
};

// Only the kind and the time go into the text: packets starting at 100 ms become "packets 100",
// whatever they contain. The last branch takes whichever alternative is neither a start nor
// packets.
std::string describe(const encode::EncodedAudio& audio) {
    return std::visit(
        [](const auto& item) {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, encode::SpeechStart>) {
                return "start " + std::to_string(item.at_ms);
            } else if constexpr (std::is_same_v<T, encode::Packets>) {
                return "packets " + std::to_string(item.start_ms);
            } else {
                return "end " + std::to_string(item.at_ms);
            }
        },
        audio);
}

// Writes what the lecture does into a record that the double owns. It keeps a plain reference, so
// the record must outlive it, and the record's log must be set before construction, since the
// command sender is made from it.
class TransportDouble final : public SessionTransport {
  public:
    TransportDouble(TransportRecord& record, std::shared_ptr<Trace> trace)
        : record_(record), trace_(std::move(trace)), commands_(recording_commands(record.log)) {}
    // The members go after this body, so commands that were never taken are closed after this
    // line: "transport released", then "commands closed".
    ~TransportDouble() override { trace_->add("transport released"); }
    TransportDouble(const TransportDouble&) = delete;
    TransportDouble& operator=(const TransportDouble&) = delete;

    // Moves the sender out, so a second call returns null. The taken commands may outlive the
    // transport.
    std::unique_ptr<TransportCommands> take_commands() override { return std::move(commands_); }
    void start_session() override { record_.session_started = true; }
    void start_events(SessionEventsInputs inputs) override { record_.events.emplace(std::move(inputs)); }

  private:
    TransportRecord& record_;
    std::shared_ptr<Trace> trace_;
    std::unique_ptr<TransportCommands> commands_;
};

}  // namespace

// Outside the unnamed namespace because `CommandLog` befriends this class by its name in
// `tarvik::recorder`; a class inside would be a different one without access.
class RecordingCommands final : public TransportCommands {
  public:
    // Each live instance, clones included, counts as one sender.
    explicit RecordingCommands(std::shared_ptr<CommandLog> log) : log_(std::move(log)) {
        std::lock_guard lock(log_->mutex_);
        ++log_->senders_;
    }
    ~RecordingCommands() override {
        std::unique_lock lock(log_->mutex_);
        // Only the last sender announces the release. The lock is dropped first, so neither the
        // woken waiters nor the trace run into it. Waiters are woken before the trace line is
        // added, so a test that needs "commands closed" should wait for that line and not rely on
        // `wait_released()` alone.
        if (--log_->senders_ == 0) {
            lock.unlock();
            log_->changed_.notify_all();
            if (log_->trace_) {
                log_->trace_->add("commands closed");
            }
        }
    }
    RecordingCommands(const RecordingCommands&) = delete;
    RecordingCommands& operator=(const RecordingCommands&) = delete;

    bool send_audio(encode::EncodedAudio audio) override { return record(describe(audio)); }
    bool send_self_speech(std::uint64_t from_ms, std::uint64_t to_ms) override {
        return record("self_speech " + std::to_string(from_ms) + " " + std::to_string(to_ms));
    }
    bool send_stop() override { return record("stop"); }
    bool send_request(protocol::ClientMessage message) override {
        // A message that cannot be serialised is still logged, under a fixed text, so it shows up
        // in a comparison of commands.
        auto text = protocol::serialize_client_message(message);
        return record(text ? *text : "unwritable request");
    }
    std::unique_ptr<TransportCommands> clone() const override {
        return std::make_unique<RecordingCommands>(log_);
    }

  private:
    bool record(std::string command) {
        {
            std::lock_guard lock(log_->mutex_);
            // A closed log refuses the command and keeps no sign of it; checking under the same
            // lock as the append means nothing is added once `close()` has returned.
            if (log_->closed_) {
                return false;
            }
            log_->commands_.push_back(std::move(command));
        }
        log_->changed_.notify_all();
        return true;
    }

    std::shared_ptr<CommandLog> log_;
};

std::unique_ptr<TransportCommands> recording_commands(std::shared_ptr<CommandLog> log) {
    return std::make_unique<RecordingCommands>(std::move(log));
}

void Trace::add(std::string line) {
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // Wakes all waiters, as each may be waiting for a different line, and does so after unlocking
    // so that they can take the mutex at once.
    added_.notify_all();
}

std::vector<std::string> Trace::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Trace::wait_for(const std::string& line, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so a line added earlier succeeds immediately. The
    // whole history is searched: a second occurrence of the same line cannot be awaited this way.
    return added_.wait_for(lock, limit, [&] { return std::ranges::find(lines_, line) != lines_.end(); });
}

std::vector<std::string> CommandLog::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

bool CommandLog::wait_for(const std::string& command, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit,
                             [&] { return std::ranges::find(commands_, command) != commands_.end(); });
}

void CommandLog::trace_to(std::shared_ptr<Trace> trace) {
    std::lock_guard lock(mutex_);
    trace_ = std::move(trace);
}

// Commands logged before stay readable. Nobody is woken, since no wait depends on `closed_`.
void CommandLog::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

bool CommandLog::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

bool CommandLog::wait_released(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The count starts at zero, so this succeeds at once if no sender has been made yet; create
    // the sender before waiting.
    return changed_.wait_for(lock, limit, [&] { return senders_ == 0; });
}

// What the bundle's closures need of the double. Records are held by pointer, so references to
// them stay valid when the vector grows.
struct RecorderAppDouble::Shared {
    std::mutex mutex;
    std::set<std::string> refused_threads;
    std::optional<std::string> transport_refusal;
    std::vector<std::unique_ptr<TransportRecord>> transports;
};

RecorderAppDouble::RecorderAppDouble()
    : shortcuts(
          std::make_shared<platform::GlobalShortcutsDouble>([](const KeyChord&, platform::ShortcutState) {})),
      state(std::make_shared<AppState>()),
      shared_(std::make_shared<Shared>()) {}

// Every call makes new wrappers around the same doubles, trace and state, so several bundles from
// one double see each other's effects.
RecorderApp RecorderAppDouble::app() const {
    RecorderApp app;
    app.events = shell;
    app.main_thread = shell;
    app.shortcuts = std::make_shared<TracingShortcuts>(shortcuts, trace);
    app.processes = std::make_shared<TracingSpawner>(processes, trace);
    app.keep_awake = std::make_shared<TracingKeepAwake>(keep_awake, trace);
    app.audio_devices = audio;
    app.state = state;
    // Weak: the transport records keep what start_events received, app copies included, so a strong handle
    // here would make the double own itself.
    app.start_thread = [weak = std::weak_ptr<Shared>(shared_), start = named_thread_starter()](
                           std::string_view name, std::function<void()> body) -> Result<std::thread> {
        // The lock ends with this block, before the thread is started. With the double already
        // gone no refusal applies and the thread starts normally.
        if (auto shared = weak.lock()) {
            std::lock_guard lock(shared->mutex);
            if (shared->refused_threads.contains(std::string(name))) {
                return fail("no threads left");
            }
        }
        return start(name, std::move(body));
    };
    app.open_transport = [weak = std::weak_ptr<Shared>(shared_), trace = trace](
                             SessionSettings settings) -> Result<std::unique_ptr<SessionTransport>> {
        auto shared = weak.lock();
        if (!shared) {
            return fail("the test's services are gone");
        }
        std::lock_guard lock(shared->mutex);
        if (shared->transport_refusal) {
            // Taking the text clears the refusal, so the next attempt succeeds, whereas a refused
            // thread name stays refused.
            return fail(*std::exchange(shared->transport_refusal, std::nullopt));
        }
        auto record = std::make_unique<TransportRecord>();
        record->settings = std::move(settings);
        record->log = std::make_shared<CommandLog>();
        // Set before the transport creates the first sender, so the release of the last one always
        // finds the trace.
        record->log->trace_to(trace);
        // The transport refers to the record itself, not to the pointer, so moving the pointer
        // into the list below leaves that reference intact.
        auto transport = std::make_unique<TransportDouble>(*record, trace);
        shared->transports.push_back(std::move(record));
        return std::unique_ptr<SessionTransport>(std::move(transport));
    };
    return app;
}

void RecorderAppDouble::refuse_thread(const std::string& name) {
    std::lock_guard lock(shared_->mutex);
    shared_->refused_threads.insert(name);
}

void RecorderAppDouble::refuse_transport(std::string text) {
    std::lock_guard lock(shared_->mutex);
    shared_->transport_refusal = std::move(text);
}

std::size_t RecorderAppDouble::transport_count() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->transports.size();
}

TransportRecord& RecorderAppDouble::transport(std::size_t index) {
    std::lock_guard lock(shared_->mutex);
    // An index past the end throws `std::out_of_range`. The mutex covers the lookup only, not
    // later access to the record's fields, and the reference lasts as long as the shared data.
    return *shared_->transports.at(index);
}

std::vector<std::string> RecorderAppDouble::payloads(std::string_view event) const {
    std::vector<std::string> found;
    for (const auto& emitted : shell->events()) {
        if (emitted.name == event) {
            found.push_back(emitted.payload_json);
        }
    }
    return found;
}

void RecorderAppDouble::add_microphone() {
    audio->add_device({"builtin", "Built-in Microphone", "BuiltInMicrophoneDevice", true,
                       platform::InputFormat{capture::kSampleRateHz, 1, platform::SampleFormat::I16}});
    audio->set_default_input("builtin");
}

CaptureOptions lecture_options(Venue venue) {
    return {.venue = venue,
            .microphone = BuiltInMicrophone{},
            .session_url = "ws://127.0.0.1/v1/session",
            .session_token = "",
            .lecture_id = "",
            .session_id = "s",
            .keys = std::nullopt};
}

Result<void> capture_start_on_task(RecorderAppDouble& doubles, const RecorderApp& app,
                                   const CaptureOptions& options) {
    // Capturing by reference works because `get()` below waits for the task before this function
    // returns.
    auto result = std::async(std::launch::async, [&] { return capture_start(app, options); });
    // Blocking on the result straight away would deadlock: the task waits for a step posted to the
    // main thread, which is this one. So the loop alternates short waits of 1 ms with running
    // whatever has been posted.
    while (result.wait_for(1ms) != std::future_status::ready) {
        doubles.shell->run_pending();
    }
    return result.get();
}

}  // namespace tarvik::recorder
