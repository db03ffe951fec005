#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "transport/client/connection.hpp"
#include "transport/client/lazy_timer.hpp"
#include "transport/client/session_types.hpp"

namespace tarvik::transport {

// Where the socket reader, the control-frame handler and the command pump leave their input for the
// session task, which waits here for input or a deadline. Everything runs on the task's strand.
//
// Input wakes the task by cancelling a wait that never expires: as no timer is set for it, that is no system
// call. The deadline is a LazyTimer, left set across waits, since the live loop's deadlines move later with
// every message and each new setting of the earliest timer is a system call.
class SessionInbox {
  public:
    using SocketInput = std::variant<Incoming, ControlFrame>;
    // nullopt: every command sender is gone.
    using CommandInput = std::optional<SessionCommand>;

    explicit SessionInbox(boost::asio::any_io_executor executor)
        : wake_(executor, std::chrono::steady_clock::time_point::max()),
          deadline_(executor, [this] { wake_.cancel(); }) {}

    void push_socket(std::uint64_t connection, SocketInput input) {
        socket_.push_back({connection, std::move(input)});
        wake_.cancel();
    }
    void push_command(CommandInput input) {
        commands_.push_back(std::move(input));
        wake_.cancel();
    }

    // Input of this connection is waiting; input of earlier connections is thrown away.
    bool has_socket(std::uint64_t connection) {
        while (!socket_.empty() && socket_.front().connection != connection) {
            socket_.pop_front();
        }
        return !socket_.empty();
    }
    SocketInput pop_socket() {
        SocketInput input = std::move(socket_.front().input);
        socket_.pop_front();
        return input;
    }
    bool has_command() const { return !commands_.empty(); }
    CommandInput pop_command() {
        CommandInput input = std::move(commands_.front());
        commands_.pop_front();
        return input;
    }

    // Returns once socket input of the connection (when connection is set) or a command (when
    // want_commands) is waiting, or the deadline passed.
    boost::asio::awaitable<void> wait(std::optional<std::uint64_t> connection, bool want_commands,
                                      std::chrono::steady_clock::time_point deadline) {
        while ((!connection || !has_socket(*connection)) && (!want_commands || !has_command()) &&
               std::chrono::steady_clock::now() < deadline) {
            deadline_.fire_by(deadline);
            co_await wake_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        }
    }

  private:
    struct TaggedSocketInput {
        std::uint64_t connection;
        SocketInput input;
    };
    std::deque<TaggedSocketInput> socket_;
    std::deque<CommandInput> commands_;
    boost::asio::steady_timer wake_;
    LazyTimer deadline_;
};

}  // namespace tarvik::transport
