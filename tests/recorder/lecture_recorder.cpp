// Records one lecture with the real recorder against a session service and prints every UI event as a JSON
// line ({"event":NAME,"payload":PAYLOAD}), then the figures of the run ({"figure":NAME,"value":N}).
//
//   lecture_recorder --url ws://HOST:PORT/v1/session --session-id ID [--venue room|video-call]
//                    [--microphone default|built-in|NAME] [--seconds N]
//
// The lecture records for N seconds, then stops in order and waits for the session's end. Figures: the delay
// from a block of microphone samples reaching the recorder to the hand-over of its encoded packets to the
// session task (which writes the Ogg page at once), p50 and p99; and the program's CPU time per minute of
// lecture as a share of one core. The program's log goes to standard error.
#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/recorder/session_transport.hpp"
#include "desktop/recorder/start_recorder.hpp"
#include "platform/audio/audio_devices_pulse.hpp"
#include "platform/base/json/writer.hpp"
#include "platform/keep_awake/keep_awake_logind.hpp"
#include "platform/log/log_glib.hpp"
#include "platform/process/process_spawner_posix.hpp"
#include "platform/shortcuts/global_shortcuts_double.hpp"

namespace {

using namespace tarvik;
using Clock = std::chrono::steady_clock;

class PrintingEvents final : public shell::EventEmitter, public shell::MainThread {
  public:
    Result<void> emit_to(std::string_view, std::string_view event, std::string_view payload_json) override {
        return emit_all(event, payload_json);
    }
    Result<void> emit_all(std::string_view event, std::string_view payload_json) override {
        std::lock_guard lock(mutex_);
        std::cout << R"({"event":)" << json::quote(event) << R"(,"payload":)" << payload_json << "}\n"
                  << std::flush;
        return {};
    }
    Result<void> run_on_main(std::function<void()> task) override {
        task();
        return {};
    }
    bool is_main_thread() const override { return true; }

  private:
    std::mutex mutex_;
};

// When microphone samples arrived (counted at 16 kHz) and when each 100 ms chunk went to the session task.
struct Timings {
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, double>> arrivals;
    std::vector<Clock::time_point> chunks;
};

class TimedStream final : public platform::AudioDevices {
  public:
    TimedStream(std::shared_ptr<platform::AudioDevices> inner, std::shared_ptr<Timings> timings)
        : inner_(std::move(inner)), timings_(std::move(timings)) {}
    std::expected<std::vector<platform::AudioDeviceId>, platform::AudioError> devices() override {
        return inner_->devices();
    }
    std::expected<platform::AudioDeviceId, platform::AudioError> default_input() override {
        return inner_->default_input();
    }
    std::expected<std::string, platform::AudioError> device_name(const platform::AudioDeviceId& d) override {
        return inner_->device_name(d);
    }
    std::expected<std::string, platform::AudioError> device_uid(const platform::AudioDeviceId& d) override {
        return inner_->device_uid(d);
    }
    bool offers_input(const platform::AudioDeviceId& d) override { return inner_->offers_input(d); }
    std::expected<platform::InputFormat, platform::AudioError> input_format(
        const platform::AudioDeviceId& d) override {
        return inner_->input_format(d);
    }
    std::expected<std::unique_ptr<platform::InputStream>, platform::AudioError> build_input_stream(
        const platform::AudioDeviceId& device, const platform::InputFormat& format,
        platform::InputDataCallback on_data, platform::StreamErrorCallback on_error) override {
        const double frame_bytes = format.channels * bytes_per_sample(format.sample_format);
        const double to_16k = 16000.0 / format.rate_hz;
        return inner_->build_input_stream(
            device, format,
            [timings = timings_, on_data = std::move(on_data), frame_bytes,
             to_16k](const platform::InputBlock& block) {
                {
                    std::lock_guard lock(timings->mutex);
                    timings->arrivals.emplace_back(Clock::now(), block.bytes.size() / frame_bytes * to_16k);
                }
                on_data(block);
            },
            std::move(on_error));
    }

  private:
    static double bytes_per_sample(platform::SampleFormat format) {
        using F = platform::SampleFormat;
        switch (format) {
            case F::I8:
            case F::U8:
                return 1;
            case F::I16:
            case F::U16:
                return 2;
            default:
                return 4;
        }
    }
    std::shared_ptr<platform::AudioDevices> inner_;
    std::shared_ptr<Timings> timings_;
};

class TimedCommands final : public recorder::TransportCommands {
  public:
    TimedCommands(std::unique_ptr<recorder::TransportCommands> inner, std::shared_ptr<Timings> timings)
        : inner_(std::move(inner)), timings_(std::move(timings)) {}
    bool send_audio(encode::EncodedAudio audio) override {
        if (std::holds_alternative<encode::Packets>(audio)) {
            std::lock_guard lock(timings_->mutex);
            timings_->chunks.push_back(Clock::now());
        }
        return inner_->send_audio(std::move(audio));
    }
    bool send_self_speech(std::uint64_t from_ms, std::uint64_t to_ms) override {
        return inner_->send_self_speech(from_ms, to_ms);
    }
    bool send_stop() override { return inner_->send_stop(); }
    bool send_request(protocol::ClientMessage message) override {
        return inner_->send_request(std::move(message));
    }
    std::unique_ptr<recorder::TransportCommands> clone() const override {
        return std::make_unique<TimedCommands>(inner_->clone(), timings_);
    }

  private:
    std::unique_ptr<recorder::TransportCommands> inner_;
    std::shared_ptr<Timings> timings_;
};

class TimedTransport final : public recorder::SessionTransport {
  public:
    TimedTransport(std::unique_ptr<recorder::SessionTransport> inner, std::shared_ptr<Timings> timings)
        : inner_(std::move(inner)), timings_(std::move(timings)) {}
    std::unique_ptr<recorder::TransportCommands> take_commands() override {
        return std::make_unique<TimedCommands>(inner_->take_commands(), timings_);
    }
    void start_session() override { inner_->start_session(); }
    void start_events(recorder::SessionEventsInputs inputs) override {
        inner_->start_events(std::move(inputs));
    }

  private:
    std::unique_ptr<recorder::SessionTransport> inner_;
    std::shared_ptr<Timings> timings_;
};

// Each chunk takes up to 1600 of the samples that had arrived before it was cut (the mixer's ring, oldest
// first); a block's delay runs from its arrival to the hand-over of the chunk that took its last sample.
std::vector<double> block_delays_ms(const Timings& timings) {
    std::vector<double> delays;
    std::size_t next_block = 0;
    double arrived = 0;  // samples of the blocks before next_block
    double consumed = 0;
    std::size_t arrived_blocks = 0;
    double available_total = 0;
    for (const auto& cut : timings.chunks) {
        while (arrived_blocks < timings.arrivals.size() && timings.arrivals[arrived_blocks].first <= cut) {
            available_total += timings.arrivals[arrived_blocks].second;
            ++arrived_blocks;
        }
        consumed += std::min(1600.0, available_total - consumed);
        while (next_block < arrived_blocks &&
               arrived + timings.arrivals[next_block].second <= consumed + 0.5) {
            arrived += timings.arrivals[next_block].second;
            delays.push_back(
                std::chrono::duration<double, std::milli>(cut - timings.arrivals[next_block].first).count());
            ++next_block;
        }
    }
    std::sort(delays.begin(), delays.end());
    return delays;
}

void print_figure(const std::string& name, double value) {
    json::Writer writer;
    writer.begin_object().member("figure", name).member("value", value).end_object();
    std::cout << std::move(writer).finish().value_or("{}") << "\n" << std::flush;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    recorder::CaptureOptions options;
    options.venue = recorder::Venue::Room;  // unless --venue names the other
    options.microphone = recorder::DefaultMicrophone{};
    options.session_token = "dev-token";
    options.lecture_id = "lecture-1";
    double seconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--url") {
            options.session_url = value;
        } else if (key == "--session-id") {
            options.session_id = value;
        } else if (key == "--venue") {
            options.venue = value == "video-call" ? recorder::Venue::VideoCall : recorder::Venue::Room;
        } else if (key == "--microphone") {
            if (value == "built-in") {
                options.microphone = recorder::BuiltInMicrophone{};
            } else if (value != "default") {
                options.microphone = recorder::NamedMicrophone{value};
            }
        } else if (key == "--seconds") {
            seconds = std::stod(value);
        } else {
            std::cerr << "unknown option " << key << "\n";
            return 2;
        }
    }

    platform::install_glib_log();  // the recorder's own log lines go to standard error
    boost::asio::io_context io;
    auto work = boost::asio::make_work_guard(io);
    std::thread runtime([&io] { io.run(); });

    auto timings = std::make_shared<Timings>();
    auto events = std::make_shared<PrintingEvents>();
    recorder::RecorderApp app;
    app.events = events;
    app.main_thread = events;
    // No display here: lecture keys are registered with the in-memory service.
    app.shortcuts = std::make_shared<platform::GlobalShortcutsDouble>(
        [](const platform::KeyChord&, platform::ShortcutState) {});
    app.processes = platform::make_posix_spawner();
    app.keep_awake = platform::make_logind_keep_awake();
    app.audio_devices = std::make_shared<TimedStream>(platform::make_pulse_audio_devices(), timings);
    app.executor = io.get_executor();
    app.start_thread = recorder::named_thread_starter();
    app.open_transport =
        [timings, open = recorder::session_transport_factory(io.get_executor())](
            recorder::SessionSettings settings) -> Result<std::unique_ptr<recorder::SessionTransport>> {
        auto transport = open(std::move(settings));
        if (!transport) {
            return fail(transport.error());
        }
        return std::unique_ptr<recorder::SessionTransport>(
            std::make_unique<TimedTransport>(std::move(*transport), timings));
    };

    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    const double cpu_before = cpu_seconds();
    const auto started_at = Clock::now();
    auto session = recorder::start_recorder(app, options, [&] {
        std::lock_guard lock(mutex);
        over = true;
        ended.notify_all();
    });
    if (!session) {
        std::cout << R"({"error":)" << json::quote(session.error()) << "}\n";
        work.reset();
        io.stop();
        runtime.join();
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    recorder::spawn_recorder_stop(std::move(*session));
    bool finished = false;
    {
        std::unique_lock lock(mutex);
        finished = ended.wait_for(lock, std::chrono::seconds(30), [&] { return over; });
    }
    const double lecture_minutes = std::chrono::duration<double>(Clock::now() - started_at).count() / 60.0;
    const double cpu = cpu_seconds() - cpu_before;

    {
        std::lock_guard lock(timings->mutex);
        const auto delays = block_delays_ms(*timings);
        if (!delays.empty()) {
            print_figure("sink_to_page_p50_ms", delays[delays.size() / 2]);
            print_figure("sink_to_page_p99_ms",
                         delays[std::min(delays.size() - 1, delays.size() * 99 / 100)]);
        }
    }
    print_figure("cpu_percent_of_one_core", cpu / (lecture_minutes * 60.0) * 100.0);
    work.reset();
    io.stop();
    runtime.join();
    return finished ? 0 : 1;
}
