#pragma once

#include <optional>
#include <string>
#include <vector>

#include "transport/client/audio_stream.hpp"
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
FirstBatch build_first_batch(ClientTask& task, AudioStream& stream,
                             const std::optional<std::string>& previous_session_id);

OutgoingMessage ping_message(std::uint64_t ping_seq);

}  // namespace tarvik::transport
