// The capture thread's command queue: unbounded, many senders (the owner and the stream error callback), one
// receiver (the capture thread).
//
// Threads: senders may send from any thread at once; the receiver is used by one thread. Nothing blocks a
// sender.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "audio-capture/capture_events.hpp"

namespace tarvik::capture {

namespace command_queue_detail {
struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<CaptureCommand> commands;
    int senders = 0;
    bool receiver_alive = true;
};
}  // namespace command_queue_detail

class CommandSender {
  public:
    explicit CommandSender(std::shared_ptr<command_queue_detail::State> state);
    CommandSender(const CommandSender& other);
    CommandSender& operator=(const CommandSender& other);
    ~CommandSender();

    // False when the receiver is gone; the command is then dropped.
    bool send(CaptureCommand command) const;

  private:
    std::shared_ptr<command_queue_detail::State> state_;
};

class CommandReceiver {
  public:
    explicit CommandReceiver(std::shared_ptr<command_queue_detail::State> state) : state_(std::move(state)) {}
    CommandReceiver(CommandReceiver&&) = default;
    ~CommandReceiver();

    // The next command, waiting at most until `deadline` (forever without one); none when the deadline
    // passed. A queue whose senders are all gone reads as Stop: nobody could stop the thread otherwise.
    std::optional<CaptureCommand> receive(
        std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // The next command if one is queued, without waiting.
    std::optional<CaptureCommand> try_receive();

  private:
    std::shared_ptr<command_queue_detail::State> state_;
};

std::pair<CommandSender, CommandReceiver> make_command_queue();

}  // namespace tarvik::capture
