#include "desktop/recorder/pipeline.hpp"

#include <utility>

#include "platform/log/log.hpp"

namespace tarvik::recorder {

using capture::CaptureSource;
using encode::ChunkStat;
using encode::MixMode;
using encode::MixOutput;
using encode::Speaker;

namespace {

constexpr platform::Log log("recorder");

class EncodeMixer final : public LectureMixer {
  public:
    explicit EncodeMixer(encode::Mixer mixer) : mixer_(std::move(mixer)) {}

    void start() override { mixer_.start(); }
    void push_samples(CaptureSource source, std::span<const std::int16_t> samples) override {
        mixer_.push_samples(source, samples);
    }
    void clear_ring(CaptureSource source) override { mixer_.clear_ring(source); }
    std::expected<MixOutput, encode::EncodeError> mix_encode_chunks() override {
        return mixer_.mix_encode_chunks();
    }
    std::optional<encode::SpeechEnd> end_speech() override { return mixer_.end_speech(); }
    MixMode mode() const override { return mixer_.mode(); }
    void set_mode(MixMode mode) override { mixer_.set_mode(mode); }
    void set_last_speaker(Speaker speaker) override { mixer_.set_last_speaker(speaker); }

  private:
    encode::Mixer mixer_;
};

bool is_own_speech(const ChunkStat& stat) {
    return stat.speaker == Speaker::Mic && stat.is_speech;
}

// The source a base mode leaves out (MicOnly never mixes the computer's sound, SystemOnly never the mic).
CaptureSource excluded_source(MixMode base_mode) {
    return base_mode == MixMode::SystemOnly ? CaptureSource::Mic : CaptureSource::System;
}

class Pipeline {
  public:
    explicit Pipeline(PipelineState state) : s_(std::move(state)), base_mode_(s_.mixer->mode()) {}

    void run() {
        s_.mixer->start();
        while (true) {
            std::optional<PipelineMessage> message = s_.messages.receive();
            if (!message || message->kind == PipelineMessage::Kind::Stop) {
                final_flush();
                return;
            }
            const bool go_on = message->kind == PipelineMessage::Kind::Samples
                                   ? on_samples(*message)
                                   : on_answer_mic(message->answer_mic_on);
            if (!go_on) {
                return;
            }
        }
    }

  private:
    bool accepts(CaptureSource source) const {
        const MixMode mode = s_.mixer->mode();
        return mode == MixMode::Both ||
               (source == CaptureSource::Mic ? mode == MixMode::MicOnly : mode == MixMode::SystemOnly);
    }

    bool on_samples(const PipelineMessage& samples) {
        if (accepts(samples.source)) {
            s_.mixer->push_samples(samples.source, samples.samples);
        }
        return mix_and_forward();
    }

    bool on_answer_mic(bool on) {
        if (on != tracker_.is_off()) {
            return true;  // no change: nothing is mixed
        }
        const bool forwarded = mix_and_forward();
        if (on) {
            tracker_.switch_on();
            s_.mixer->set_mode(MixMode::Both);
            s_.mixer->clear_ring(excluded_source(base_mode_));
            return forwarded;
        }
        s_.mixer->set_mode(base_mode_);
        s_.mixer->clear_ring(excluded_source(base_mode_));
        s_.mixer->set_last_speaker(base_mode_ == MixMode::SystemOnly ? Speaker::System : Speaker::Mic);
        // The span still open goes out even when the mixing just failed: it is speech that happened.
        bool accepted = true;
        if (auto span = tracker_.switch_off()) {
            accepted = s_.commands->send_self_speech(span->from_ms, span->to_ms);
        }
        return forwarded && accepted;
    }

    // Mixes what is due and hands it on; false when the thread must end.
    bool mix_and_forward() {
        auto output = s_.mixer->mix_encode_chunks();
        if (!output) {
            fail_encoding(output.error().display());
            return false;
        }
        return forward(std::move(*output));
    }

    // The audio is handed on, not copied: a chunk's packets are six allocations.
    bool forward(MixOutput output) {
        std::vector<SelfSpeechTracker::Span> closed;
        if (!tracker_.is_off()) {
            closed = tracker_.track(output.stats);
        }
        for (auto& item : output.audio) {
            if (!s_.commands->send_audio(std::move(item))) {
                return false;
            }
        }
        for (const auto& span : closed) {
            if (!s_.commands->send_self_speech(span.from_ms, span.to_ms)) {
                return false;
            }
        }
        return true;
    }

    // Encoding that fails once will not recover: the lecture ends visibly and in order (the transport stops
    // the session with the service), keeping all the audio sent so far, instead of going silent.
    void fail_encoding(const std::string& text) {
        log.error("the lecture ends: its audio could not be encoded: " + text);
        if (s_.on_encode_failure) {
            s_.on_encode_failure(text);
        }
        stop_transport();
    }

    void final_flush() {
        if (auto output = s_.mixer->mix_encode_chunks()) {
            if (auto end = s_.mixer->end_speech()) {
                output->audio.emplace_back(*end);
            }
            (void)forward(std::move(*output));  // false: the transport has ended, and the session with it
        } else {
            log.warning("the lecture's last audio could not be encoded: " + output.error().display());
        }
        stop_transport();
    }

    // The open self-speech span and the stop; a transport that has ended (false) needs neither.
    void stop_transport() {
        if (auto span = tracker_.switch_off()) {
            (void)s_.commands->send_self_speech(span->from_ms, span->to_ms);
        }
        (void)s_.commands->send_stop();
    }

    PipelineState s_;
    const MixMode base_mode_;
    SelfSpeechTracker tracker_;
};

}  // namespace

std::unique_ptr<LectureMixer> wrap_mixer(encode::Mixer mixer) {
    return std::make_unique<EncodeMixer>(std::move(mixer));
}

std::optional<SelfSpeechTracker::Span> SelfSpeechTracker::switch_off() {
    std::optional<Span> open;
    if (auto* run = std::get_if<Span>(&state_)) {
        open = *run;
    }
    state_ = Off{};
    return open;
}

std::vector<SelfSpeechTracker::Span> SelfSpeechTracker::track(std::span<const ChunkStat> stats) {
    std::vector<Span> closed;
    if (is_off()) {
        return closed;
    }
    for (const ChunkStat& stat : stats) {
        const std::uint64_t end_ms = stat.at_ms + encode::kChunkMs;
        auto* run = std::get_if<Span>(&state_);
        if (is_own_speech(stat)) {
            if (!run) {
                state_ = Span{stat.at_ms, end_ms};
            } else if (stat.at_ms > run->to_ms + kSelfSpeechGapMs) {
                closed.push_back(*run);
                state_ = Span{stat.at_ms, end_ms};
            } else {
                run->to_ms = end_ms;
            }
        } else if (run && end_ms > run->to_ms + kSelfSpeechGapMs) {
            closed.push_back(*run);
            state_ = Idle{};
        }
    }
    return closed;
}

void run_pipeline(PipelineState state) {
    Pipeline(std::move(state)).run();
}

}  // namespace tarvik::recorder
