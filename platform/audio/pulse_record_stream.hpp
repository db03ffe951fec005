// One PulseAudio record stream, as both of our clients take it (the microphone of the audio device layer and
// the tap helper's monitor of the default output): connected corked to one source, pinned to it, with
// fragments of a requested length, then uncorked. Every wait on the server is bounded. Audio reaches the
// data callback as the server's bytes; a hole the server marks in the stream reaches it as silence of the
// same length (logged, rate-limited), so that the timeline stays continuous.
//
// Threads: every method, the constructor and the destructor with the loop's lock held, from a thread other
// than the loop's. The callbacks run on the loop's thread with its lock held, one at a time, and never after
// stop() or the destructor.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/audio_devices.hpp"
#include "platform/audio/pulse_holes.hpp"

namespace tarvik::platform {

// The device layer's error for a PulseAudio error number, with the server's text.
AudioError error_from_pa(int pa_error);

using RecordDataCallback = std::function<void(std::span<const std::byte>)>;

// Hands one peeked fragment to `deliver`: its bytes, or for a hole (`data` null) as many bytes of silence, in
// pieces of at most `silence`'s length.
void deliver_fragment(const void* data, std::size_t bytes, std::span<const std::byte> silence,
                      const RecordDataCallback& deliver);

class PulseRecordStream {
  public:
    struct Settings {
        std::string stream_name;  // as the server lists it
        pa_sample_spec spec{};
        const pa_channel_map* channel_map = nullptr;  // null: the server's default for the channel count
        std::chrono::milliseconds fragment_duration{};
        std::chrono::milliseconds reply_timeout{};
    };
    struct Callbacks {
        RecordDataCallback on_data;
        // The stream broke once connected (its source went, the server went); called once.
        std::function<void(const AudioError&)> on_failed;
        // The server dropped audio because the client did not read in time; may be empty.
        std::function<void()> on_overflow;
    };

    PulseRecordStream(pa_threaded_mainloop* loop, pa_context* context, Log log, std::string lost_what);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    // Connects corked to `source`, never following the server to another source: a vanished source must
    // reach its owner as a failure. Call once.
    std::expected<void, AudioError> connect(const std::string& source, const Settings& settings,
                                            Callbacks callbacks);
    // Uncorks a connected stream and waits for the server to confirm.
    std::expected<void, AudioError> start();
    // No callback runs once this returns; the stream is corked without waiting for the server.
    void stop();

  private:
    static void on_state(pa_stream* stream, void* self);
    static void on_readable(pa_stream* stream, std::size_t bytes, void* self);
    static void on_overflow(pa_stream* stream, void* self);
    AudioError timeout_error() const;
    void remove_callbacks();

    pa_threaded_mainloop* loop_;
    pa_context* context_;
    pa_stream* stream_ = nullptr;
    std::chrono::milliseconds reply_timeout_{};
    Callbacks callbacks_;
    bool connected_ = false;
    bool failed_ = false;
    std::vector<std::byte> silence_;  // one fragment of the stream's silence, for holes
    PulseHoleLog holes_;
};

}  // namespace tarvik::platform
