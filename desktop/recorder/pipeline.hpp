// The lecture's pipeline thread ("tv-pipeline"): the only reader of the pipeline channel. It feeds the
// mixer's rings, has every chunk that is due mixed and encoded, hands the audio to the transport, and while
// the answer microphone is open mixes both sources and reports the student's own speech as self_speech spans.
//
// Threads: run_pipeline runs alone on its thread and owns its state. It shares only the channels and the
// mixer's capture clock (read by the session task).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "desktop/recorder/pipeline_message.hpp"
#include "desktop/recorder/transport_link.hpp"
#include "encode/mixer.hpp"

namespace tarvik::recorder {

// The mixer as the pipeline uses it (the lecture's encode::Mixer in the program).
class LectureMixer {
  public:
    virtual ~LectureMixer() = default;
    virtual void start() = 0;
    virtual void push_samples(capture::CaptureSource source, std::span<const std::int16_t> samples) = 0;
    virtual void clear_ring(capture::CaptureSource source) = 0;
    virtual std::expected<encode::MixOutput, encode::EncodeError> mix_encode_chunks() = 0;
    virtual std::optional<encode::SpeechEnd> end_speech() = 0;
    virtual encode::MixMode mode() const = 0;
    virtual void set_mode(encode::MixMode mode) = 0;
    virtual void set_last_speaker(encode::Speaker speaker) = 0;
};

std::unique_ptr<LectureMixer> wrap_mixer(encode::Mixer mixer);

// A run of the student's own speech survives gaps of up to this long.
inline constexpr std::uint64_t kSelfSpeechGapMs = 300;

// The student's own speech while the answer microphone is open: off (microphone closed), idle, or in a run.
class SelfSpeechTracker {
  public:
    struct Span {
        std::uint64_t from_ms;
        std::uint64_t to_ms;
        bool operator==(const Span&) const = default;
    };

    bool is_off() const { return std::holds_alternative<Off>(state_); }
    void switch_on() { state_ = Idle{}; }
    // Turns tracking off; the run in progress, if any, is handed back.
    std::optional<Span> switch_off();
    // Follows the chunks in order; returns the runs they closed.
    std::vector<Span> track(std::span<const encode::ChunkStat> stats);

  private:
    struct Off {};
    struct Idle {};
    std::variant<Off, Idle, Span> state_;
};

// Declared so that the thread's end releases the mixer first, then the command sender, then the receiver.
struct PipelineState {
    PipelineReceiver messages;
    std::unique_ptr<TransportCommands> commands;
    std::unique_ptr<LectureMixer> mixer;
    // Called once when encoding fails during the lecture, with the failure's text.
    std::function<void(const std::string& text)> on_encode_failure;
};

// The thread body: runs until Stop, until every pipeline sender is gone, until encoding fails or until the
// transport's command channel closes.
void run_pipeline(PipelineState state);

}  // namespace tarvik::recorder
