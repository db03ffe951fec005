#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/audio/audio_devices.hpp"
#include "platform/audio/audio_devices_pulse.hpp"

namespace tarvik::platform {
namespace {

// A unix socket that accepts connections (through its backlog) and never says a word.
class SilentServer {
  public:
    SilentServer() {
        char pattern[] = "/tmp/tarvik-silent.XXXXXX";
        dir_ = mkdtemp(pattern);
        path_ = dir_ + "/native";
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(listen(fd_, 8), 0);
    }
    ~SilentServer() {
        close(fd_);
        std::filesystem::remove_all(dir_);
    }
    std::string address() const { return "unix:" + path_; }

  private:
    std::string dir_;
    std::string path_;
    int fd_ = -1;
};

TEST(PulseAudioDevices, ServerThatNeverAnswersFailsWithinTheReplyTimeout) {
    SilentServer server;
    auto devices =
        make_pulse_audio_devices(PulseOptions{.server = server.address(), .reply_timeout_ms = 300});
    auto started = std::chrono::steady_clock::now();
    auto listed = devices->devices();
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().kind, AudioErrorKind::HostNotAvailable);
    EXPECT_EQ(listed.error().text(), "The audio server did not answer within 300 ms");
    auto format = devices->input_format("anything");
    ASSERT_FALSE(format.has_value());
    EXPECT_EQ(format.error().kind, AudioErrorKind::HostNotAvailable);
    // Generous bound: the point is that the calls return at all.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(PulseAudioDevices, NoServerIsHostNotAvailable) {
    auto devices = make_pulse_audio_devices(PulseOptions{.server = "unix:/nonexistent/tarvik/native"});
    auto listed = devices->default_input();
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().kind, AudioErrorKind::HostNotAvailable);
}

}  // namespace
}  // namespace tarvik::platform
