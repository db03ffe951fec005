/*
 * Checks the helper by what its parent process sees: exit status, event lines and output bytes.
 * The fixture supplies memory files, a pipe and a clock, and the fake backend records the calls
 * made to it. Tests act either from `on_started`, which runs while the helper is still inside the
 * backend's start and so before "ready", or from another thread during the run. A run ends only
 * when something stops it, so a test with no other cause closes the input's write end first.
 */
#include "audio-tap/tap_helper.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cmath>
#include <csignal>
#include <numbers>
#include <sstream>
#include <thread>

#include "audio-capture/tap_lines.hpp"
#include "audio-tap/fake_tap_backend.hpp"

namespace tarvik::tap {
namespace {

using ::testing::ElementsAre;

// Owns one descriptor, with a negative value for none. `reset` closes the old one before it takes
// the new, and copying is disabled so that no descriptor is closed twice.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// Reads at explicit offsets, which leaves the descriptor's own position alone. The helper writes
// through the same descriptor, so a test can read the file during a run without moving where the
// next line goes.
std::string file_contents(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    for (off_t offset = 0; (n = ::pread(fd, buffer, sizeof buffer, offset)) > 0; offset += n) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Empty text gives no lines, and a last line without a line feed still counts as one.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream{text};
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string stopped_line(std::size_t frames) {
    return R"({"type":"stopped","frames":)" + std::to_string(frames) + "}";
}

std::vector<float> tone(double amplitude, double seconds, double rate_hz = 48000) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate_hz));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / rate_hz));
    }
    return samples;
}

// The desktop program reads these lines with parse_tap_lines; every event the helper writes must come
// through.
std::vector<capture::TapLine> read_as_desktop(const std::string& text) {
    // The buffer is new on each call and nothing is carried over, so the text must hold whole
    // lines with their line feeds.
    capture::TapLineBuffer buffer;
    return capture::parse_tap_lines(
        buffer, std::span{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Wraps an expected event in the type that the reader returns, so the two can be compared
// directly.
capture::TapLine as_line(capture::TapEvent event) {
    return capture::TapLine{std::move(event)};
}

// The helper over the fake tap, with its output and events in memory files, its input on a pipe that the test
// holds open, and a clock that the test moves.
class TapHelperTest : public ::testing::Test {
  protected:
    TapHelperTest() {
        // Writing to a pipe whose reader has closed raises SIGPIPE, which by default would end the
        // whole test program. Ignored, it leaves the write to fail with EPIPE, which the helper
        // handles.
        std::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        input_.reset(fds[0]);
        input_writer_.reset(fds[1]);
    }

    // The descriptors are read here, so a test that replaces the input or output must do so before
    // this call. The helper is declared last and thus destroyed first, while the log and stop
    // sources it refers to still exist.
    int run(std::vector<std::string_view> args) {
        EventLog events{events_.get()};
        StopSources stop_sources{input_.get()};
        TapHelper helper{parse_command_line(args), backend_, events, stop_sources, output_.get(),
                         [this] { return clock_; }};
        return helper.run();
    }

    std::vector<std::string> events() const { return lines_of(file_contents(events_.get())); }
    std::size_t output_size() const {
        struct stat status {};
        ::fstat(output_.get(), &status);
        return static_cast<std::size_t>(status.st_size);
    }

    FakeTapBackend backend_;
    Fd output_{::memfd_create("output", MFD_CLOEXEC)};
    Fd events_{::memfd_create("events", MFD_CLOEXEC)};
    Fd input_;
    Fd input_writer_;
    // Stands still at zero unless a test moves it. The meter's first interval starts from this
    // value, so a test's times count from the start of the run.
    std::chrono::steady_clock::time_point clock_{};
};

// Holds for the fake's default rate and device and the default target rate; a test that changes
// one of them spells out its own line.
constexpr std::string_view ready_line =
    R"({"type":"ready","tapFormat":{"sampleRate":48000,"channels":1},)"
    R"("outputFormat":{"sampleRate":16000,"channels":1,"bits":16},"outputDeviceUID":"speakers"})";
// Names 16 kHz whatever rate was asked for; the rates in question are in the event's detail.
constexpr std::string_view converter_message =
    "could not build a converter from the tap format to 16 kHz mono PCM16";

TEST_F(TapHelperTest, EndOfInputStopsInOrderWithStatusZero) {
    // The input has ended before the run begins, yet the whole set-up and "ready" must still come
    // before the stop.
    input_writer_.reset();
    EXPECT_EQ(run({"--rate", "16000"}), 0);
    EXPECT_THAT(events(), ElementsAre(ready_line, R"({"type":"stopped","frames":0})"));
    EXPECT_THAT(backend_.calls(), ElementsAre("default_output_device", "open_tap", "start", "stop"));
}

TEST_F(TapHelperTest, ReadyCarriesTheFormatsAsWrittenNumbers) {
    // Both rates differ from the defaults and from each other, so a fixed or swapped rate would
    // show.
    backend_.tap_rate_hz = 44100;
    input_writer_.reset();
    EXPECT_EQ(run({"--rate", "22050"}), 0);
    EXPECT_EQ(events().front(),
              R"({"type":"ready","tapFormat":{"sampleRate":44100,"channels":1},)"
              R"("outputFormat":{"sampleRate":22050,"channels":1,"bits":16},"outputDeviceUID":"speakers"})");
}

// One way for set-up to fail: how to arrange it, and the events and backend calls that must
// result.
struct SetupFailure {
    const char* name;
    std::function<void(FakeTapBackend&)> arrange;
    std::vector<std::string_view> args;
    std::vector<std::string> events;
    std::vector<std::string> later_calls;  // the calls after default_output_device
};

TEST_F(TapHelperTest, EachSetUpFailureReportsOnceUndoesItsStepsAndExitsOne) {
    // Each row fails one step later than the row before. Only the last one reaches the start, so
    // only there are "stop" and a "stopped" event expected, the latter ahead of the error. The
    // converter's row uses 999 Hz, just below the lowest rate it takes.
    const std::vector<SetupFailure> failures{
        {"no output device",
         [](FakeTapBackend& b) { b.output_device = std::unexpected("no audio server: Connection refused"); },
         {},
         {R"({"type":"error","message":"no default output device","detail":"no audio server: Connection refused"})"},
         {}},
        {"tap",
         [](FakeTapBackend& b) { b.tap_rate_hz = std::unexpected("No such entity"); },
         {},
         {R"({"type":"error","message":"AudioHardwareCreateAggregateDevice failed","detail":"No such entity"})"},
         {"open_tap"}},
        {"converter",
         [](FakeTapBackend& b) { b.tap_rate_hz = 999; },
         {},
         {std::string{R"({"type":"error","message":")"} + std::string{converter_message} +
          R"(","detail":"rates must lie within 1000 to 384000 Hz, got 999 to 16000 Hz"})"},
         {"open_tap"}},
        {"start",
         [](FakeTapBackend& b) { b.start_result = std::unexpected("Timeout"); },
         {},
         {R"({"type":"stopped","frames":0})",
          R"({"type":"error","message":"AudioDeviceStart failed","detail":"Timeout"})"},
         {"open_tap", "start", "stop"}},
    };
    for (const SetupFailure& failure : failures) {
        // The backend and the event file keep what they recorded, so each row needs new ones.
        FakeTapBackend backend;
        failure.arrange(backend);
        Fd events{::memfd_create("events", MFD_CLOEXEC)};
        EventLog log{events.get()};
        StopSources stop_sources{input_.get()};
        TapHelper helper{parse_command_line(failure.args), backend, log, stop_sources, output_.get()};
        EXPECT_EQ(helper.run(), 1) << failure.name;
        EXPECT_EQ(lines_of(file_contents(events.get())), failure.events) << failure.name;
        std::vector<std::string> calls{"default_output_device"};
        calls.insert(calls.end(), failure.later_calls.begin(), failure.later_calls.end());
        EXPECT_EQ(backend.calls(), calls) << failure.name;
    }
}

TEST_F(TapHelperTest, RatesTheConverterCannotTakeFailAtSetUpNamingTheRateAsked) {
    // Sends the rate through a number and a stream to get the spelling used in the message:
    // "1e300" becomes "1e+300", while "-16000" stays as it is.
    const auto refusal = [](std::string_view rate) {
        std::ostringstream asked;
        asked << std::strtod(std::string{rate}.c_str(), nullptr);
        return "rates must lie within 1000 to 384000 Hz, got 48000 to " + asked.str() + " Hz";
    };
    std::vector<std::pair<std::string_view, std::string>> cases;
    for (const std::string_view rate : {"0", "-16000", "nan", "inf", "1e-300", "1e300", "100"}) {
        cases.emplace_back(rate, refusal(rate));
    }
    // The last two rates lie within the range but are refused for other reasons. 48000 and 16001
    // share no factor, so their block cannot be made smaller, whereas 48000 to 16000 reduces to 3
    // to 1.
    cases.emplace_back("22050.5", "rates must be whole numbers of Hz, got 48000 to 22050.5 Hz");
    cases.emplace_back(
        "16001", "48000 to 16001 Hz needs blocks of 48000 input and 16001 output frames, more than 4096");
    for (const auto& [rate, detail] : cases) {
        FakeTapBackend backend;
        Fd events{::memfd_create("events", MFD_CLOEXEC)};
        EventLog log{events.get()};
        StopSources stop_sources{input_.get()};
        TapHelper helper{parse_command_line(std::vector<std::string_view>{"--rate", rate}), backend, log,
                         stop_sources, output_.get()};
        EXPECT_EQ(helper.run(), 1) << rate;
        EXPECT_THAT(lines_of(file_contents(events.get())),
                    ElementsAre(std::string{R"({"type":"error","message":")"} +
                                std::string{converter_message} + R"(","detail":")" + detail + R"("})"))
            << rate;
    }
}

TEST_F(TapHelperTest, WritesPcmAndPacesLevelsByTheMonotonicClock) {
    using std::chrono::milliseconds;
    std::vector<std::size_t> sizes_at_levels;
    backend_.on_started = [&] {
        // Four cycles at 0.5, 1.0, 1.5 and 2.2 s: a level after the second (peak of both) and after the
        // fourth (peak since the last level only).
        const std::pair<int, double> cycles[] = {{500, 0.5}, {1000, 0.25}, {1500, 0.25}, {2200, 0.125}};
        // Traced from a last report at 0: 500 ms is too early; at 1000 ms the level carries
        // max(0.5, 0.25) = 0.5 and resets the peak; 1500 ms is only 500 ms later; at 2200 ms, 1200
        // ms have passed and the level carries max(0.25, 0.125) = 0.25.
        for (const auto& [at_ms, amplitude] : cycles) {
            clock_ = std::chrono::steady_clock::time_point{milliseconds{at_ms}};
            backend_.deliver(tone(amplitude, 0.25));
            if (at_ms == 1000 || at_ms == 2200) {
                // Taken right after the cycle that brings a level, so half this size in bytes must
                // equal the frames which that level reports.
                sizes_at_levels.push_back(output_size());
            }
        }
    };
    input_writer_.reset();
    EXPECT_EQ(run({}), 0);

    const std::vector<std::string> lines = events();
    ASSERT_EQ(lines.size(), 4U);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::vector<capture::TapLine> read = read_as_desktop(lines[i] + "\n");
        ASSERT_EQ(read.size(), 1U);
        const auto* level = std::get_if<capture::TapLevel>(&std::get<capture::TapEvent>(read[0]));
        ASSERT_NE(level, nullptr) << lines[i];
        EXPECT_NEAR(level->peak, i == 0 ? 0.5 : 0.25, 0.01);
        EXPECT_EQ(level->frames, sizes_at_levels[i] / 2);
    }
    EXPECT_EQ(lines[2], ready_line);  // audio and levels may precede "ready"
    EXPECT_EQ(lines[3], stopped_line(output_size() / 2));
    // One second of input at 48000 Hz, less the converter's delay and what waits for a whole block.
    auto resampler = capture::MonoResampler::create(48000, 16000);
    ASSERT_TRUE(resampler);
    // The reference gets the second in one call and the helper got it in four, so this also checks
    // that the split does not change the count. Only the number of samples matters here, not their
    // amplitude.
    EXPECT_EQ(output_size() / 2, resampler->process(tone(0.5, 1)).size());
    EXPECT_NEAR(static_cast<double>(output_size()) / 2, 16000, 100);

    // The samples are the tone's, little-endian.
    const std::string pcm = file_contents(output_.get());
    std::int16_t peak = 0;
    // 8000 bytes are 4000 samples, or 0.25 s at 16000 Hz. They come from the first cycle, whose
    // amplitude of 0.5 gives a peak near 0.5 * 32768 = 16384.
    for (std::size_t i = 0; i + 1 < 8000; i += 2) {
        // The low byte comes first, and the cast restores the sign: bytes 0x00 and 0xC0 make
        // 49152, which becomes -16384.
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(pcm[i]) |
                                                      static_cast<unsigned char>(pcm[i + 1]) << 8);
        peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(sample)));
    }
    EXPECT_NEAR(peak, 16384, 200);
}

TEST_F(TapHelperTest, TimeLimitStops) {
    // The input stays open, so the limit alone ends the run. The test's clock stands at zero, as
    // does the last cycle's start, so the wait for a final cycle is satisfied at once though no
    // audio comes.
    EXPECT_EQ(run({"--seconds", "0.05"}), 0);
    EXPECT_THAT(events(), ElementsAre(ready_line, R"({"type":"stopped","frames":0})"));
}

TEST_F(TapHelperTest, InputBytesAreIgnoredUntilItsEnd) {
    ASSERT_EQ(::write(input_writer_.get(), "stop\n", 5), 5);
    std::atomic<int> status{-1};
    std::thread helper{[&] { status = run({}); }};
    int unread = 1;
    // The loop also ends if the helper returns early, so that such a failure shows in the checks
    // below instead of spinning here forever.
    while (unread > 0 && status == -1) {  // until the helper has taken the bytes
        ::ioctl(input_.get(), FIONREAD, &unread);
        std::this_thread::yield();
    }
    backend_.deliver(tone(0.5, 0.1));  // still captured: the bytes did not stop the device
    input_writer_.reset();
    helper.join();
    EXPECT_EQ(status, 0);
    EXPECT_GT(output_size(), 0U);
    EXPECT_EQ(events().back(), stopped_line(output_size() / 2));
}

TEST_F(TapHelperTest, AnUnreadableInputCountsAsItsEnd) {
    // Closes the pipe's read end and puts a directory in its place. The pipe's write end stays
    // open, so only the failing read can end the run.
    input_.reset(
        ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));  // readable by poll, read fails with EISDIR
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(events().back(), R"({"type":"stopped","frames":0})");
}

TEST_F(TapHelperTest, AClosedOutputStopsInOrder) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    output_.reset(fds[1]);
    // The write fails while the start is still under way, so the stop is requested before the
    // helper waits for one. The request must be kept until then, which is why "ready" still
    // appears.
    backend_.on_started = [&] { backend_.deliver(tone(0.5, 0.1)); };
    EXPECT_EQ(run({}), 0);  // the input is still open: the closed output alone stopped it
    EXPECT_THAT(events(), ElementsAre(ready_line, R"({"type":"stopped","frames":0})"));
}

TEST_F(TapHelperTest, AStopEndsTheHelperWhenTheOutputsReaderTakesNothing) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const Fd never_read{fds[0]};
    output_.reset(fds[1]);
    // A cycle of 0.1 s is 4800 input samples, so about 1600 output samples or 3200 bytes. The next
    // cycle finds only about 900 bytes of room and has to wait.
    ASSERT_EQ(::fcntl(fds[1], F_SETPIPE_SZ, 4096), 4096);  // one cycle's 3200 bytes fill it
    std::atomic<bool> delivering{true};
    std::thread audio;
    backend_.on_started = [&] {
        // Delivery needs a thread of its own: a blocked write inside `on_started` would hold up
        // the backend's start, and the helper would never reach its wait.
        audio = std::thread{[&] {
            while (delivering) {
                backend_.deliver(tone(0.5, 0.1));
            }
        }};
    };
    // Once the pipe is full the audio thread waits in its write, holding the device: the stop must not wait
    // for it.
    std::thread stopper{[&] {
        int queued = 0;
        while (::ioctl(never_read.get(), FIONREAD, &queued) == 0 && queued == 0) {
            std::this_thread::yield();
        }
        input_writer_.reset();
    }};
    EXPECT_EQ(run({}), 0);
    // Cleared only after the run has returned, so the thread goes on offering audio throughout the
    // stop.
    delivering = false;
    stopper.join();
    audio.join();
    // The frame count depends on timing, so only the first 26 characters, up to the key "frames",
    // are compared.
    EXPECT_EQ(events().back().substr(0, 26), R"({"type":"stopped","frames")");
}

TEST_F(TapHelperTest, ADeviceFailureIsReportedAndStopsTheHelperInOrder) {
    backend_.on_started = [&] {
        // Fails the device during the start, so its error comes out ahead of "ready" and the stop
        // request is already there when the helper begins to wait.
        backend_.fail_device("the system-audio stream failed: Connection terminated");
    };
    EXPECT_EQ(run({}), 1);  // the input is still open: the failure alone stopped it
    EXPECT_THAT(
        events(),
        ElementsAre(R"({"type":"error","message":"the system-audio stream failed: Connection terminated"})",
                    ready_line, R"({"type":"stopped","frames":0})"));
}

TEST_F(TapHelperTest, AnEventThatIsNotJsonIsDropped) {
    backend_.on_started = [&] { backend_.fail_device("bad byte \xFF"); };  // not UTF-8: no JSON text holds it
    // Losing the event's text must not lose the stop: the status is still 1 although no error line
    // appears.
    EXPECT_EQ(run({}), 1);
    EXPECT_THAT(events(), ElementsAre(ready_line, R"({"type":"stopped","frames":0})"));
}

TEST_F(TapHelperTest, TheDesktopReaderTakesEveryEvent) {
    backend_.tap_rate_hz = 44100;
    backend_.on_started = [&] {
        // Exactly one second after the meter's start, which is enough for a level, so the single
        // cycle that follows reports one.
        clock_ = std::chrono::steady_clock::time_point{std::chrono::seconds{1}};
        backend_.deliver(tone(0.5, 0.1, 44100));
        backend_.fail_device("the system-audio stream failed: Connection terminated");
    };
    ASSERT_EQ(run({"--rate", "22050"}), 1);
    const auto frames = static_cast<std::uint64_t>(output_size() / 2);
    const std::vector<capture::TapLine> lines = read_as_desktop(file_contents(events_.get()));
    ASSERT_EQ(lines.size(), 4U);
    const auto* level = std::get_if<capture::TapLevel>(&std::get<capture::TapEvent>(lines[0]));
    ASSERT_NE(level, nullptr);
    EXPECT_NEAR(level->peak, 0.5, 0.01);
    EXPECT_EQ(level->frames, frames);
    // The two empty fields are expected because the helper's error events carry no status or code.
    const capture::TapError device_error{"the system-audio stream failed: Connection terminated",
                                         std::nullopt, std::nullopt};
    const capture::TapReady ready{capture::TapFormat{44100, 1, std::nullopt},
                                  capture::TapFormat{22050, 1, 16}, "speakers"};
    EXPECT_EQ(lines[1], as_line(device_error));
    EXPECT_EQ(lines[2], as_line(ready));
    EXPECT_EQ(lines[3], as_line(capture::TapStopped{frames}));

    // A failed start needs a run of its own, since there "stopped" comes before the error and no
    // "ready" is written.
    FakeTapBackend failing;
    failing.start_result = std::unexpected("Timeout");
    Fd events{::memfd_create("events", MFD_CLOEXEC)};
    EventLog log{events.get()};
    StopSources stop_sources{input_.get()};
    ASSERT_EQ((TapHelper{TapOptions{}, failing, log, stop_sources, output_.get()}.run()), 1);
    // The line written also has the detail "Timeout", but the reader's event has no trace of it,
    // so the expected value holds the message alone.
    const capture::TapError start_error{"AudioDeviceStart failed", std::nullopt, std::nullopt};
    EXPECT_THAT(read_as_desktop(file_contents(events.get())),
                ElementsAre(as_line(capture::TapStopped{0}), as_line(start_error)));
}

TEST_F(TapHelperTest, AStopSignalAfterReadyStopsInOrder) {
    std::atomic<int> status{-1};
    std::thread helper{[&] { status = run({}); }};
    // The signal must wait for "ready", because the helper watches signals just before writing it.
    // Until then, SIGTERM would by default end the whole test program.
    while (file_contents(events_.get()).find("ready") == std::string::npos && status == -1) {
        std::this_thread::yield();
    }
    ::kill(::getpid(), SIGTERM);
    helper.join();
    EXPECT_EQ(status, 0);
    EXPECT_THAT(events(), ElementsAre(ready_line, R"({"type":"stopped","frames":0})"));
}

}  // namespace
}  // namespace tarvik::tap
