#include "audio-capture/capture_thread.hpp"

#include <algorithm>
#include <future>
#include <string>

#include "audio-capture/input_stream.hpp"
#include "platform/base/thread/named_thread.hpp"
#include "platform/log/log.hpp"

namespace tarvik::capture {
namespace {

constexpr platform::Log log("capture");

using Clock = std::chrono::steady_clock;

class SteadyReopenClock final : public ReopenClock {
  public:
    Clock::time_point now() override { return Clock::now(); }
    std::expected<CaptureCommand, platform::ReceiveError> receive_for(
        platform::Receiver<CaptureCommand>& commands, Clock::duration timeout) override {
        return commands.receive_for(timeout);
    }
};

// Everything the capture thread owns.
struct CaptureThread {
    std::promise<std::optional<CaptureError>> startup;
    platform::Receiver<CaptureCommand> commands;
    platform::Sender<CaptureCommand> own_sender;  // for the stream error callback, held for the thread's life
    DeviceResolver resolve;
    std::shared_ptr<platform::AudioDevices> devices;
    std::shared_ptr<CaptureEventSink> sink;
    ReopenSchedule schedule;
    CaptureSource source;

    std::unique_ptr<platform::InputStream> stream;

    std::expected<OpenStream, CaptureError> open() {
        return open_capture_stream(*devices, resolve, source, sink, own_sender);
    }

    // The next command, waiting at most `timeout` (forever without one); none when the time ran out. A queue
    // without senders reads as Stop: nobody could stop the thread otherwise.
    std::optional<CaptureCommand> next_command(std::optional<Clock::duration> timeout = std::nullopt) {
        if (!timeout) {
            return commands.receive().value_or(CaptureCommand::Stop);
        }
        auto command = schedule.clock->receive_for(commands, *timeout);
        if (command) {
            return *command;
        }
        if (command.error() == platform::ReceiveError::closed) {
            return CaptureCommand::Stop;
        }
        return std::nullopt;
    }

    // Takes every command already queued; true when one of them is Stop.
    bool drain_finds_stop() {
        for (;;) {
            auto command = commands.try_receive();
            if (!command) {
                return command.error() == platform::ReceiveError::closed;
            }
            if (*command == CaptureCommand::Stop) {
                return true;
            }
        }
    }

    // Waits until the deadline, ignoring Restarts; false when Stop arrived first.
    bool wait_out(Clock::time_point deadline) {
        for (auto now = schedule.clock->now(); now < deadline; now = schedule.clock->now()) {
            if (next_command(deadline - now) == CaptureCommand::Stop) {
                return false;
            }
        }
        return true;
    }

    void run() {
        auto first = open();
        if (!first) {
            startup.set_value(first.error());
            return;
        }
        startup.set_value(std::nullopt);
        sink->on_event(Opened{source, first->device_name});
        stream = std::move(first->stream);
        live_until_stopped();
        stream.reset();
        sink->on_event(Stopped{source});
    }

    void live_until_stopped() {
        bool fast = true;
        auto slow_wait = schedule.slow_first;
        for (;;) {
            auto command = fast ? next_command() : next_command(slow_wait);
            if (command == CaptureCommand::Stop) {
                return;
            }
            // A Restart, or the end of a slow wait. Restarts that arrived together cause one reopen.
            if (drain_finds_stop()) {
                return;
            }
            stream.reset();
            auto reopened = open();
            if (reopened) {
                keep(std::move(*reopened));
                fast = true;
                continue;
            }
            if (!fast) {
                slow_wait = std::min(slow_wait, schedule.slow_cap) * 2;
                continue;
            }
            CaptureError latest = reopened.error();
            bool recovered = false;
            for (auto wait : schedule.fast_waits) {
                if (!wait_out(schedule.clock->now() + wait)) {
                    return;
                }
                auto attempt = open();
                if (attempt) {
                    keep(std::move(*attempt));
                    recovered = true;
                    break;
                }
                latest = attempt.error();
            }
            if (recovered) {
                continue;
            }
            sink->on_event(Failed{source, "capture stopped, could not reopen: " + latest.display()});
            sink->on_event(Stopped{source});
            slow_wait = schedule.slow_first;
            fast = false;
        }
    }

    void keep(OpenStream opened) {
        stream = std::move(opened.stream);
        sink->on_event(Reopened{source, std::move(opened.device_name)});
    }
};

}  // namespace

CaptureHandle::CaptureHandle(platform::Sender<CaptureCommand> commands, std::thread thread)
    : commands_(std::move(commands)), thread_(std::move(thread)) {}

CaptureHandle::CaptureHandle(CaptureHandle&& other) noexcept
    : commands_(std::move(other.commands_)), thread_(std::move(other.thread_)) {
    other.commands_.reset();
}

CaptureHandle& CaptureHandle::operator=(CaptureHandle&& other) noexcept {
    if (this != &other) {
        stop();
        commands_ = std::move(other.commands_);
        other.commands_.reset();
        thread_ = std::move(other.thread_);
    }
    return *this;
}

CaptureHandle::~CaptureHandle() {
    stop();
}

void CaptureHandle::stop() {
    if (commands_) {
        commands_->send(CaptureCommand::Stop);  // a thread that already ended ignores it
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    commands_.reset();
}

std::expected<CaptureHandle, CaptureError> start_capture(std::shared_ptr<platform::AudioDevices> devices,
                                                         DevicePreference preference,
                                                         std::shared_ptr<CaptureEventSink> sink,
                                                         ReopenSchedule schedule) {
    if (!schedule.clock) {
        schedule.clock = std::make_shared<SteadyReopenClock>();
    }
    auto [sender, receiver] = platform::make_channel<CaptureCommand>();
    auto resolve = [devices, chain = std::make_shared<DevicePreference>(std::move(preference))] {
        return choose_input_device(*devices, *chain);
    };
    auto body = std::make_shared<CaptureThread>(CaptureThread{{},
                                                              std::move(receiver),
                                                              sender,
                                                              std::move(resolve),
                                                              std::move(devices),
                                                              std::move(sink),
                                                              std::move(schedule),
                                                              CaptureSource::Mic,
                                                              nullptr});
    auto started = body->startup.get_future();
    const std::string name = "tv-capture-" + std::string(source_text(body->source));
    auto thread = platform::start_named_thread(name, [body]() mutable {
        try {
            body->run();
        } catch (const std::exception& failure) {
            // A thread that dies before reporting breaks its promise; start_capture reports that. Later the
            // owner's join must not inherit the failure, so it ends here.
            log.error(std::string(source_text(body->source)) + " capture thread ended: " + failure.what());
        } catch (...) {
            log.error(std::string(source_text(body->source)) + " capture thread ended by an exception");
        }
        body.reset();  // releases the sink and the promise before the thread ends
    });
    body.reset();
    if (!thread) {
        return std::unexpected(CaptureError{CaptureErrorKind::Io, thread.error()});
    }
    try {
        if (auto error = started.get()) {
            thread->join();
            return std::unexpected(*error);
        }
    } catch (const std::future_error&) {
        thread->detach();
        return std::unexpected(CaptureError{CaptureErrorKind::AudioBackend, "capture thread ended"});
    }
    return CaptureHandle(std::move(sender), std::move(*thread));
}

}  // namespace tarvik::capture
