#include "transport/client/replay_buffer.hpp"

#include "platform/base/variant/overloaded.hpp"

#include <algorithm>

namespace tarvik::transport {
namespace {

constexpr std::uint64_t chunk_ms = 100;

}  // namespace

std::uint64_t ReplayBuffer::end_ms(const Entry& entry) {
    return std::visit(
        Overloaded{[](const Packet& packet) { return packet.at_ms + encode::kPacketDurationMs; },
                   [](const SpeechStart& mark) { return mark.at_ms; },
                   [](const SpeechEnd& mark) { return mark.at_ms; }},
        entry);
}

std::optional<std::uint64_t> ReplayBuffer::newest_end_ms() const {
    if (entries_.empty()) {
        return std::nullopt;
    }
    return end_ms(entries_.back());
}

void ReplayBuffer::push(const encode::EncodedAudio& item) {
    std::visit(
        Overloaded{[&](const encode::SpeechStart& start) {
                       speaking_now_ = true;
                       append(SpeechStart{start.at_ms});
                   },
                   [&](const encode::SpeechEnd& end) {
                       speaking_now_ = false;
                       append(SpeechEnd{end.at_ms});
                   },
                   [&](const encode::Packets& batch) {
                       for (std::size_t i = 0; i < batch.packets.size(); ++i) {
                           append(Packet{batch.packets[i], batch.start_ms + encode::kPacketDurationMs * i});
                       }
                   }},
        item);
}

void ReplayBuffer::append(Entry entry) {
    const std::uint64_t newest_end = end_ms(entry);
    entries_.push_back(std::move(entry));
    if (newest_end >= window_ms_) {
        remove_front_through(newest_end - window_ms_);
    }
}

void ReplayBuffer::trim_to_last(std::uint64_t keep_ms) {
    if (entries_.empty()) {
        return;
    }
    const std::uint64_t newest_end = end_ms(entries_.back());
    remove_front_through(newest_end > keep_ms ? newest_end - keep_ms : 0);
}

void ReplayBuffer::remove_front_through(std::uint64_t cutoff_ms) {
    while (!entries_.empty() && end_ms(entries_.front()) <= cutoff_ms) {
        const Entry& front = entries_.front();
        evicted_end_ms_ = std::max(evicted_end_ms_, end_ms(front));
        if (std::holds_alternative<SpeechStart>(front)) {
            speaking_at_eviction_ = true;
        } else if (std::holds_alternative<SpeechEnd>(front)) {
            speaking_at_eviction_ = false;
        }
        entries_.pop_front();
    }
}

ReplayList build_replay_list(const ReplayBuffer& buffer, std::uint64_t acked_ms) {
    ReplayList list;
    bool speaking = buffer.speaking_at_eviction();
    bool open = false;
    std::uint64_t last_end_ms = 0;
    auto add = [&](ReplayList::Item item, std::uint64_t end) {
        list.items.push_back(item);
        last_end_ms = end;
    };
    for (const auto& entry : buffer.entries()) {
        std::visit(Overloaded{[&](const ReplayBuffer::Packet& packet) {
                                  const std::uint64_t end = packet.at_ms + encode::kPacketDurationMs;
                                  if (end <= acked_ms) {
                                      return;
                                  }
                                  if (speaking && !open) {
                                      add(ReplayList::SpeechStart{packet.at_ms}, packet.at_ms);
                                      open = true;
                                  }
                                  add(ReplayList::Packet{packet.bytes, packet.at_ms}, end);
                                  list.replayed_ms += encode::kPacketDurationMs;
                              },
                              [&](const ReplayBuffer::SpeechStart&) {
                                  speaking = true;
                                  if (open) {
                                      add(ReplayList::SpeechEnd{last_end_ms}, last_end_ms);
                                      open = false;
                                  }
                              },
                              [&](const ReplayBuffer::SpeechEnd& mark) {
                                  speaking = false;
                                  if (open) {
                                      add(ReplayList::SpeechEnd{mark.at_ms}, mark.at_ms);
                                      open = false;
                                  }
                              }},
                   entry);
    }
    return list;
}

void mux_replay_list(const ReplayList& list, AudioStream& stream, std::vector<OutgoingMessage>& out) {
    std::vector<std::span<const std::uint8_t>> group;
    std::uint64_t group_start_ms = 0;
    auto flush = [&] {
        if (!group.empty()) {
            stream.packets(group_start_ms, std::span<const std::span<const std::uint8_t>>(group), out);
            group.clear();
        }
    };
    for (const auto& item : list.items) {
        std::visit(
            Overloaded{[&](const ReplayList::Packet& packet) {
                           if (!group.empty() && packet.at_ms / chunk_ms != group_start_ms / chunk_ms) {
                               flush();
                           }
                           if (group.empty()) {
                               group_start_ms = packet.at_ms;
                           }
                           group.push_back(packet.bytes);
                       },
                       [&](const ReplayList::SpeechStart& mark) {
                           flush();
                           stream.speech_mark(true, mark.at_ms, out);
                       },
                       [&](const ReplayList::SpeechEnd& mark) {
                           flush();
                           stream.speech_mark(false, mark.at_ms, out);
                       }},
            item);
    }
    flush();
}

}  // namespace tarvik::transport
