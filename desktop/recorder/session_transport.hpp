// The lecture's transport bound to the session transport: the session task and the events task run on the
// asynchronous runtime, and the recorder's command senders feed the session task's command channel.
//
// Threads: the factory may be called from any thread. The events task runs on the executor, one event at a
// time; it ends when the session task has ended.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "desktop/recorder/session_events.hpp"
#include "desktop/recorder/transport_link.hpp"
#include "platform/base/channel/channel.hpp"
#include "transport/client/session_types.hpp"

namespace tarvik::recorder {

// Opens one lecture's transport per call, its tasks on the executor.
TransportFactory session_transport_factory(const boost::asio::any_io_executor& executor);

// A sender of the session task's command channel as the recorder uses it.
std::unique_ptr<TransportCommands> transport_commands(platform::Sender<transport::SessionCommand> sender);

// The events task: the transport's events in order, until the session task has ended.
boost::asio::awaitable<void> run_session_events(platform::Receiver<transport::SessionEvent> events,
                                                SessionEventsInputs inputs);

// What one event does (the events task's body, for tests).
void handle_session_event(SessionEvents& handler, transport::SessionEvent event);

}  // namespace tarvik::recorder
