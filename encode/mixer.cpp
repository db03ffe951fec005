#include "encode/mixer.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "encode/audio_level.hpp"
#include "platform/log/log.hpp"

namespace tarvik::encode {
namespace {
constexpr platform::Log log("encode");
constexpr std::uint64_t kRingSpanMs = kRingLimitSamples * 1000 / kSampleRateHz;
// Silence padded into a chunk that is this long or longer is a gap a listener hears.
constexpr std::uint64_t kHeardGapMs = 50;

// The last speaker a fresh timeline assumes: its only source, or the microphone when both are mixed.
Speaker opening_speaker(MixMode mode) {
    return mode == MixMode::SystemOnly ? Speaker::System : Speaker::Mic;
}
}  // namespace

struct Mixer::Chunk {
    std::uint64_t at_ms;
    Speaker speaker;
    std::array<std::int16_t, kChunkSamples> samples;
};

Speaker decide_speaker(double mic_dbfs, double system_dbfs, Speaker last) {
    const bool mic_active = mic_dbfs > kSpeakerThresholdDbfs;
    const bool system_active = system_dbfs > kSpeakerThresholdDbfs;
    if (mic_active) {
        if (!system_active || mic_dbfs > system_dbfs + kSpeakerMarginDb) {
            return Speaker::Mic;
        }
        return system_dbfs > mic_dbfs + kSpeakerMarginDb ? Speaker::System : Speaker::Both;
    }
    return system_active ? Speaker::System : last;
}

Mixer::Mixer(MixMode mode, std::unique_ptr<AudioClock> clock, std::unique_ptr<VoiceDetector> detector,
             OpusVoiceEncoder encoder, CaptureClock capture_clock)
    : clock_(std::move(clock)),
      mode_(mode),
      last_speaker_(opening_speaker(mode)),
      detector_(std::move(detector)),
      encoder_(std::move(encoder)),
      capture_clock_(std::move(capture_clock)) {
    for (const auto source : {capture::CaptureSource::Mic, capture::CaptureSource::System}) {
        const std::string what =
            std::string(capture::source_text(source)) + " audio late, padded with silence";
        auto& late = source == capture::CaptureSource::Mic ? late_mic_ : late_system_;
        late.heard = std::make_unique<platform::RateLimitedLog>(log, platform::LogLevel::warning, what);
        late.unheard = std::make_unique<platform::RateLimitedLog>(log, platform::LogLevel::debug, what);
    }
}

Mixer::~Mixer() = default;
Mixer::Mixer(Mixer&&) noexcept = default;
Mixer& Mixer::operator=(Mixer&&) noexcept = default;

void Mixer::start() {
    detector_->reset_voice_detector();
    hangover_left_ = 0;
    speaking_ = false;
    last_chunk_end_ms_ = 0;
    if (!start_ms_) {
        start_ms_ = clock_->clock_elapsed_ms();
        chunks_done_ = 0;
        system_hold_end_ms_ = 0;
        mic_ring_.clear();
        system_ring_.clear();
        last_speaker_ = opening_speaker(mode_);
    }
    capture_clock_->store(0, std::memory_order_relaxed);
}

void Mixer::push_samples(capture::CaptureSource source, std::span<const std::int16_t> samples) {
    const bool mic = source == capture::CaptureSource::Mic;
    const std::size_t dropped = (mic ? mic_ring_ : system_ring_).push_bounded(samples);
    bool& overflowing = mic ? mic_overflowing_ : system_overflowing_;
    // Said once when a ring starts to overflow, not for every push while it does. A source that began with
    // the timeline cannot be a whole ring ahead of it before the timeline has run that long: until then the
    // ring only trims audio captured before the lecture's timeline began (the audio server's start-up
    // backlog).
    if (dropped > 0 && !overflowing) {
        const std::string text = std::string(capture::source_text(source)) +
                                 " ring full: " + std::to_string(dropped) +
                                 " samples dropped, the oldest first";
        if (chunks_done_ * kChunkMs >= kRingSpanMs) {
            log.warning(text);
        } else {
            log.debug(text);
        }
    }
    overflowing = dropped > 0;
}

void Mixer::clear_ring(capture::CaptureSource source) {
    (source == capture::CaptureSource::Mic ? mic_ring_ : system_ring_).clear();
}

std::uint64_t Mixer::elapsed_since_start_ms() const {
    if (!start_ms_) {
        return 0;
    }
    const std::uint64_t now_ms = clock_->clock_elapsed_ms();
    return now_ms > *start_ms_ ? now_ms - *start_ms_ : 0;
}

std::expected<MixOutput, EncodeError> Mixer::mix_encode_chunks() {
    MixOutput output;
    if (start_ms_) {
        const std::uint64_t elapsed_ms = elapsed_since_start_ms();
        const std::uint64_t chunks_due = elapsed_ms / kChunkMs;
        // Every due chunk is cut before any is encoded, so the rings and speaker state advance over the whole
        // call even when encoding fails part-way.
        std::vector<Chunk> chunks;
        if (chunks_due > chunks_done_) {
            chunks.reserve(chunks_due - chunks_done_);
        }
        while (chunks_done_ < chunks_due) {
            chunks.push_back(cut_chunk(chunks_done_ * kChunkMs));
            ++chunks_done_;
        }
        output.audio.reserve(chunks.size() + 2);
        output.stats.reserve(chunks.size());
        for (const Chunk& chunk : chunks) {
            if (auto encoded = mark_and_encode(chunk, output); !encoded) {
                return std::unexpected(std::move(encoded.error()));
            }
        }
        capture_clock_->store(elapsed_ms, std::memory_order_relaxed);
    } else {
        capture_clock_->store(0, std::memory_order_relaxed);
    }
    return output;
}

Mixer::Chunk Mixer::cut_chunk(std::uint64_t at_ms) {
    std::array<std::int16_t, kChunkSamples> mic{};
    std::array<std::int16_t, kChunkSamples> system{};
    const bool mic_present = mode_ != MixMode::SystemOnly && take_chunk(capture::CaptureSource::Mic, mic);
    const bool system_present =
        mode_ != MixMode::MicOnly && take_chunk(capture::CaptureSource::System, system);
    const double mic_dbfs = mic_present ? level_dbfs(mic) : kSilenceDbfs;
    const double system_dbfs = system_present ? level_dbfs(system) : kSilenceDbfs;

    const Speaker decision = decide_speaker(mic_dbfs, system_dbfs, last_speaker_);
    if (decision == Speaker::System) {
        system_hold_end_ms_ = at_ms + kSystemHoldMs;
    }

    Chunk chunk{at_ms, decision, {}};
    if (mode_ == MixMode::Both && at_ms < system_hold_end_ms_) {
        chunk.samples = system;
        chunk.speaker = Speaker::System;
    } else {
        if (mic_present && system_present) {
            for (std::size_t i = 0; i < kChunkSamples; ++i) {
                chunk.samples[i] = static_cast<std::int16_t>(
                    std::clamp(mic[i] + system[i], int{std::numeric_limits<std::int16_t>::min()},
                               int{std::numeric_limits<std::int16_t>::max()}));
            }
        } else {
            chunk.samples = mic_present ? mic : system;  // an absent source's buffer is all zeros
        }
        if (mode_ == MixMode::MicOnly) {
            chunk.speaker = Speaker::Mic;
        } else if (mode_ == MixMode::SystemOnly) {
            chunk.speaker = Speaker::System;
        }
    }
    last_speaker_ = chunk.speaker;
    return chunk;
}

bool Mixer::take_chunk(capture::CaptureSource source, std::span<std::int16_t> out) {
    const bool mic = source == capture::CaptureSource::Mic;
    const std::size_t taken = (mic ? mic_ring_ : system_ring_).take_front(out);
    if (taken > 0 && taken < out.size()) {
        const std::uint64_t padded_ms = (out.size() - taken) * 1000 / kSampleRateHz;
        // The blocks of a source arrive with some jitter, which pads a chunk now and then by a few
        // milliseconds that no one hears; and as with a full ring, a source opened after the timeline began
        // is late by its opening time.
        LateLogs& late = mic ? late_mic_ : late_system_;
        const bool heard = padded_ms >= kHeardGapMs && chunks_done_ * kChunkMs >= kRingSpanMs;
        (heard ? late.heard : late.unheard)->note(padded_ms);
    }
    return taken > 0;
}

std::expected<void, EncodeError> Mixer::mark_and_encode(const Chunk& chunk, MixOutput& output) {
    const bool is_speech = detector_->detect_voice(chunk.samples, chunk.at_ms);
    output.stats.push_back({chunk.at_ms, chunk.speaker, is_speech});

    bool speech_ends = false;
    if (is_speech) {
        hangover_left_ = kHangoverChunks;
        if (!speaking_) {
            speaking_ = true;
            output.audio.emplace_back(SpeechStart{chunk.at_ms});
        }
    } else if (hangover_left_ > 0) {
        --hangover_left_;
        speech_ends = hangover_left_ == 0 && speaking_;
    }

    auto packets = encoder_.encode_chunk(chunk.samples);
    if (!packets) {
        return std::unexpected(std::move(packets.error()));
    }
    output.audio.emplace_back(Packets{std::move(*packets), chunk.at_ms});
    last_chunk_end_ms_ = chunk.at_ms + kChunkMs;
    if (speech_ends) {
        speaking_ = false;
        output.audio.emplace_back(SpeechEnd{last_chunk_end_ms_});
    }
    return {};
}

std::optional<SpeechEnd> Mixer::end_speech() {
    if (!speaking_) {
        return std::nullopt;
    }
    speaking_ = false;
    hangover_left_ = 0;
    return SpeechEnd{last_chunk_end_ms_};
}

}  // namespace tarvik::encode
