// The lecture's audio timeline: two sources (microphone and the computer's sound) in, 100 ms chunks out, each
// with a speaker decision, a speech mark and five Opus packets.
//
// A clock, not the arrival of samples, decides how many chunks are due: one per 100 ms since start(). A chunk
// that is due is cut from what the rings hold and padded with zeros; missing samples are never waited for.
// Each ring holds at most 2 s, so a source that stalls and then delivers a burst loses the oldest part of it.
//
// Threads: a Mixer belongs to the pipeline thread alone. The only state it shares is its CaptureClock, which
// it stores after every successful mix_encode_chunks and the session task reads.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "audio-capture/capture_events.hpp"
#include "encode/audio_clock.hpp"
#include "encode/capture_clock.hpp"
#include "encode/encode_error.hpp"
#include "encode/encoded_audio.hpp"
#include "encode/opus_voice_encoder.hpp"
#include "encode/sample_ring.hpp"
#include "encode/voice_detector.hpp"

namespace tarvik::platform {
class RateLimitedLog;
}

namespace tarvik::encode {

inline constexpr std::uint64_t kChunkMs = 100;
// A source counts as active only above this level.
inline constexpr double kSpeakerThresholdDbfs = -52.0;
// By how much one active source must exceed the other to dominate.
inline constexpr double kSpeakerMarginDb = 6.0;
// In MixMode::Both a System chunk and the next two carry the system audio only, so the far end is not
// drowned by the microphone picking up the same sound from the speakers.
inline constexpr std::uint64_t kSystemHoldMs = 300;
// Non-speech chunks after the last speech chunk before speech is marked as ended (800 ms).
inline constexpr std::uint64_t kHangoverChunks = 8;

enum class MixMode : std::uint8_t { MicOnly = 0, SystemOnly = 1, Both = 2 };
enum class Speaker : std::uint8_t { Mic = 0, System = 1, Both = 2 };

struct ChunkStat {
    std::uint64_t at_ms;  // the chunk's start
    Speaker speaker;
    bool is_speech;
    bool operator==(const ChunkStat&) const = default;
};

struct MixOutput {
    std::vector<EncodedAudio> audio;  // in the order produced: SpeechStart, Packets, SpeechEnd
    std::vector<ChunkStat> stats;     // one per encoded chunk, in chunk order
};

// Which source dominates a chunk, from the two levels in dBFS; `last` when neither is active.
Speaker decide_speaker(double mic_dbfs, double system_dbfs, Speaker last);

class Mixer {
  public:
    Mixer(MixMode mode, std::unique_ptr<AudioClock> clock, std::unique_ptr<VoiceDetector> detector,
          OpusVoiceEncoder encoder, CaptureClock capture_clock);
    ~Mixer();
    Mixer(Mixer&&) noexcept;
    Mixer& operator=(Mixer&&) noexcept;

    // Begins the timeline: resets the detector and the speech state and, the first time only, takes the clock
    // reading at which chunk 0 begins. Sets the capture clock to 0.
    void start();

    // Appends samples to the source's ring (bounded, oldest dropped first). The mode does not filter here.
    void push_samples(capture::CaptureSource source, std::span<const std::int16_t> samples);
    void clear_ring(capture::CaptureSource source);

    // Cuts, marks and encodes every chunk that is due; all of them at once after a stall. An error discards
    // everything this call produced; the chunks it cut stay consumed and the capture clock keeps its value.
    std::expected<MixOutput, EncodeError> mix_encode_chunks();

    // Closes open speech at the end of the last encoded chunk (for the final flush); nothing when not
    // speaking.
    std::optional<SpeechEnd> end_speech();

    MixMode mode() const { return mode_; }
    void set_mode(MixMode mode) { mode_ = mode; }
    Speaker last_speaker() const { return last_speaker_; }
    void set_last_speaker(Speaker speaker) { last_speaker_ = speaker; }
    bool speaking() const { return speaking_; }
    std::uint64_t last_chunk_end_ms() const { return last_chunk_end_ms_; }
    const CaptureClock& capture_clock() const { return capture_clock_; }

  private:
    struct Chunk;

    Chunk cut_chunk(std::uint64_t at_ms);
    // Takes a chunk's samples of one source; a source that had some but not all is late, and is padded.
    bool take_chunk(capture::CaptureSource source, std::span<std::int16_t> out);
    std::expected<void, EncodeError> mark_and_encode(const Chunk& chunk, MixOutput& output);
    std::uint64_t elapsed_since_start_ms() const;

    std::optional<std::uint64_t> start_ms_;
    SampleRing mic_ring_;
    SampleRing system_ring_;
    bool mic_overflowing_ = false;  // the last push into the ring dropped samples
    bool system_overflowing_ = false;
    struct LateLogs {
        std::unique_ptr<platform::RateLimitedLog> heard;    // warnings
        std::unique_ptr<platform::RateLimitedLog> unheard;  // jitter and start-up, for the verbose log
    };
    LateLogs late_mic_;
    LateLogs late_system_;
    std::unique_ptr<AudioClock> clock_;
    std::uint64_t chunks_done_ = 0;
    std::uint64_t system_hold_end_ms_ = 0;
    MixMode mode_;
    Speaker last_speaker_;
    std::unique_ptr<VoiceDetector> detector_;
    std::uint64_t hangover_left_ = 0;
    OpusVoiceEncoder encoder_;
    CaptureClock capture_clock_;
    std::uint64_t last_chunk_end_ms_ = 0;
    bool speaking_ = false;
};

}  // namespace tarvik::encode
