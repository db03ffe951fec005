#include "transport/client/requests.hpp"

#include <algorithm>

namespace tarvik::transport {

void SentRequests::add(std::uint64_t ping_seq, ClientMessage message) {
    if (entries_.size() >= max_in_flight) {
        entries_.pop_front();
    }
    entries_.push_back(Entry{ping_seq, std::move(message)});
}

void SentRequests::confirm_through(std::uint64_t ping_seq) {
    std::erase_if(entries_, [&](const Entry& entry) { return entry.ping_seq <= ping_seq; });
}

bool SentRequests::retire_oldest(AnsweredRequest kind) {
    const auto found =
        std::ranges::find_if(entries_, [&](const Entry& entry) { return is_request(entry.message, kind); });
    if (found == entries_.end()) {
        return false;
    }
    entries_.erase(found);
    return true;
}

void SentRequests::requeue_into(Outbox& outbox) {
    Outbox requeued;
    requeued.reserve(entries_.size() + outbox.size());
    for (auto& entry : entries_) {
        requeued.push_back(std::move(entry.message));
    }
    std::ranges::move(outbox, std::back_inserter(requeued));
    outbox = std::move(requeued);
    entries_.clear();
}

}  // namespace tarvik::transport
