#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "encode/encoded_audio.hpp"
#include "transport/client/audio_stream.hpp"

namespace tarvik::transport {

// The last stretch of audio with its speech marks, kept across reconnects so the audio the service has
// not acknowledged can be sent again. All times are local audio ms.
//
// Size: at 32 kbit/s a 20 ms packet is about 80 bytes, so the default 120 s window holds 6000 packets,
// roughly half a MiB. Owned by the session task; not thread-safe.
class ReplayBuffer {
  public:
    struct Packet {
        encode::OpusPacket bytes;
        std::uint64_t at_ms = 0;
    };
    struct SpeechStart {
        std::uint64_t at_ms = 0;
    };
    struct SpeechEnd {
        std::uint64_t at_ms = 0;
    };
    using Entry = std::variant<Packet, SpeechStart, SpeechEnd>;

    // A packet ends 20 ms after it starts; a mark ends where it stands.
    static std::uint64_t end_ms(const Entry& entry);

    explicit ReplayBuffer(std::uint64_t window_ms) : window_ms_(window_ms) {}

    // Keeps an audio item; entries that ended window_ms or more before the newest end are evicted.
    void push(const encode::EncodedAudio& item);
    // Cuts the buffer to the entries that end within keep_ms of the newest one.
    void trim_to_last(std::uint64_t keep_ms);

    const std::deque<Entry>& entries() const { return entries_; }
    std::optional<std::uint64_t> newest_end_ms() const;
    // The largest end time of any entry removed from the front: audio before it is gone for good.
    std::uint64_t evicted_end_ms() const { return evicted_end_ms_; }
    // The speech state that the removed marks leave the oldest kept entry in.
    bool speaking_at_eviction() const { return speaking_at_eviction_; }
    // The speech state after the newest item.
    bool speaking_now() const { return speaking_now_; }

  private:
    void append(Entry entry);
    void remove_front_through(std::uint64_t cutoff_ms);

    std::deque<Entry> entries_;
    std::uint64_t window_ms_;
    std::uint64_t evicted_end_ms_ = 0;
    bool speaking_at_eviction_ = false;
    bool speaking_now_ = false;
};

// What a new connection sends again: the unacknowledged packets with speech marks rebuilt so that every
// replayed speech run opens with one start at its first replayed packet and closes at most once.
struct ReplayList {
    struct Packet {
        std::span<const std::uint8_t> bytes;  // points into the ReplayBuffer
        std::uint64_t at_ms = 0;
    };
    struct SpeechStart {
        std::uint64_t at_ms = 0;
    };
    struct SpeechEnd {
        std::uint64_t at_ms = 0;
    };
    using Item = std::variant<Packet, SpeechStart, SpeechEnd>;

    std::vector<Item> items;
    std::uint64_t replayed_ms = 0;
};

// Valid until the buffer changes.
ReplayList build_replay_list(const ReplayBuffer& buffer, std::uint64_t acked_ms);

// Turns a replay list into WebSocket messages through the connection's audio stream: packets of one 100 ms
// chunk go out together, speech marks become vad messages when the connection's vad state changes.
void mux_replay_list(const ReplayList& list, AudioStream& stream, std::vector<OutgoingMessage>& out);

}  // namespace tarvik::transport
