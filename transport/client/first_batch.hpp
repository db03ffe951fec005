#pragma once

#include <optional>
#include <string>
#include <vector>

#include "encode/ogg_muxer.hpp"
#include "transport/client/client_task.hpp"
#include "transport/client/connection.hpp"

namespace tarvik::transport {

struct FirstBatch {
    std::vector<OutgoingMessage> messages;
    // Set when the batch resumes an earlier session; reported once the batch is written.
    std::optional<ReconnectReport> reconnect;
};

// The first batch of a connection that just went live: resume, replayed audio, waiting requests, a
// pending stop and a ping that confirms the requests. Updates replay_ack, sent, outbox and ping_seq.
FirstBatch build_first_batch(ClientTask& task, encode::OggMuxer& muxer,
                             const std::optional<std::string>& previous_session_id);

// WebSocket messages from the muxer, ready for the socket.
void append_muxed(std::vector<encode::WsMessage>& muxed, std::vector<OutgoingMessage>& out);
OutgoingMessage ping_message(std::uint64_t ping_seq);

}  // namespace tarvik::transport
