#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "transport/client/session_protocol.hpp"

namespace tarvik::transport {

// Client messages waiting for the next live connection, in order.
using Outbox = std::vector<ClientMessage>;

// Requests written on the live connection and not yet confirmed, oldest first, each with the sequence
// number of the ping written after it. A pong for that ping, an answer, or a drop (which requeues them)
// takes them out. Owned by the session task; not thread-safe.
class SentRequests {
  public:
    static constexpr std::size_t max_in_flight = 64;

    struct Entry {
        std::uint64_t ping_seq = 0;
        ClientMessage message;
    };

    // Keeps a request; when the queue is full the oldest one is dropped, neither confirmed nor resent.
    void add(std::uint64_t ping_seq, ClientMessage message);
    // A pong carrying seq confirms every request sent before that ping.
    void confirm_through(std::uint64_t ping_seq);
    // Removes the oldest request of that kind; false when none is held.
    bool retire_oldest(AnsweredRequest kind);
    // Puts every held request, oldest first, in front of what the outbox holds, and empties the queue.
    void requeue_into(Outbox& outbox);

    const std::deque<Entry>& entries() const { return entries_; }

  private:
    std::deque<Entry> entries_;
};

}  // namespace tarvik::transport
