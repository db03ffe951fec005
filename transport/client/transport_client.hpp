#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "platform/base/channel/channel.hpp"
#include "platform/base/result/result.hpp"
#include "transport/client/client_task.hpp"

namespace tarvik::transport {

// What the recorder gets to run one lecture's session: the task state to spawn, the command sender for
// the pipeline and the session commands, and the event receiver for the events task.
struct TransportClient {
    ClientTask task;
    platform::Sender<SessionCommand> commands;
    platform::Receiver<SessionEvent> events;
};

// Builds the channels and the TLS settings; on a TLS error nothing is left open.
Result<TransportClient> new_transport_client(TransportConfig config);
// Test builds only: the same with TLS settings of the caller's (for a test CA).
TransportClient new_transport_client_with_tls(TransportConfig config, platform::TlsClientConfig tls);

// The session task: connects, says hello, streams, reconnects with resume and replay, and ends when the
// session is over (ended, closed for good, stop grace passed, or every command sender gone without a
// stop). Run it on a strand (or a single-threaded context): it and its helpers share state unlocked.
boost::asio::awaitable<void> run_session_task(ClientTask task);

// Spawns run_session_task on a new strand of the executor; the task then lives on its own.
void spawn_session_task(boost::asio::any_io_executor executor, ClientTask task);

}  // namespace tarvik::transport
