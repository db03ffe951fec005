#include "transport/client/session_clock.hpp"

#include "transport/client/session_inbox.hpp"

namespace tarvik::transport {
namespace {

class SteadySessionClock final : public SessionClock {
  public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    boost::asio::awaitable<void> wait_until(SessionInbox& inbox, std::optional<std::uint64_t> connection,
                                            bool want_commands,
                                            std::chrono::steady_clock::time_point wake) override {
        co_await inbox.wait(connection, want_commands, wake);
    }
};

}  // namespace

std::shared_ptr<SessionClock> make_steady_session_clock() {
    return std::make_shared<SteadySessionClock>();
}

}  // namespace tarvik::transport
