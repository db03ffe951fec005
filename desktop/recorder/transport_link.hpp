// The recorder's side of one lecture's session transport: what it hands the transport (the session address,
// the stream's header values, the audio clock) and what it gets back (command senders, and the start of the
// session and events tasks). The program binds it to the session transport; tests bind it to doubles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "encode/capture_clock.hpp"
#include "encode/encoded_audio.hpp"
#include "platform/base/result/result.hpp"
#include "transport/protocol/client_message.hpp"

namespace tarvik::recorder {

// One sender on the transport's command channel. The channel closes once every sender is gone.
//
// Threads: one object per thread at a time; clone() for another thread.
class TransportCommands {
  public:
    virtual ~TransportCommands() = default;
    // Each answers false once the session task has ended (nothing was queued then).
    virtual bool send_audio(encode::EncodedAudio audio) = 0;
    // A span of the student's own speech, on the pipeline's timeline.
    virtual bool send_self_speech(std::uint64_t from_ms, std::uint64_t to_ms) = 0;
    // The lecture ends: the transport says stop to the service and waits for its end.
    virtual bool send_stop() = 0;
    // A request of the student's (assist, catch_up, set_mode, ...), written as it stands.
    virtual bool send_request(protocol::ClientMessage message) = 0;
    virtual std::unique_ptr<TransportCommands> clone() const = 0;
};

struct SessionSettings {
    std::string session_url;  // the session service's address; the transport adds the "session" query key
    std::string session_id;
    std::string lecture_id;
    std::string token;
    std::string opus_vendor;
    std::uint16_t pre_skip = 0;
    encode::CaptureClock capture_clock;
};

// What the events task of a lecture needs besides the transport's events (see session_events.hpp).
struct SessionEventsInputs;

// One lecture's transport, between its creation and the start of its two tasks. Destroying it before a task
// started releases that task's inputs: the session task then finds its command channel closed and ends.
class SessionTransport {
  public:
    virtual ~SessionTransport() = default;
    // The application's sender; the pipeline gets a clone.
    virtual std::unique_ptr<TransportCommands> take_commands() = 0;
    // Spawns the session task on the asynchronous runtime.
    virtual void start_session() = 0;
    // Spawns the events task with the transport's event receiver.
    virtual void start_events(SessionEventsInputs inputs) = 0;
};

using TransportFactory = std::function<Result<std::unique_ptr<SessionTransport>>(SessionSettings settings)>;

}  // namespace tarvik::recorder
