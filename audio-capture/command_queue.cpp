#include "audio-capture/command_queue.hpp"

namespace tarvik::capture {

CommandSender::CommandSender(std::shared_ptr<command_queue_detail::State> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
}

CommandSender::CommandSender(const CommandSender& other) : CommandSender(other.state_) {}

CommandSender& CommandSender::operator=(const CommandSender& other) {
    CommandSender copy(other);
    std::swap(state_, copy.state_);  // the copy now releases the old queue
    return *this;
}

CommandSender::~CommandSender() {
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0)
        state_->wake.notify_all();
}

bool CommandSender::send(CaptureCommand command) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive)
        return false;
    state_->commands.push_back(command);
    state_->wake.notify_all();
    return true;
}

CommandReceiver::~CommandReceiver() {
    if (!state_)
        return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->commands.clear();
}

std::optional<CaptureCommand> CommandReceiver::receive(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(state_->mutex);
    auto ready = [&] { return !state_->commands.empty() || state_->senders == 0; };
    if (deadline) {
        if (!state_->wake.wait_until(lock, *deadline, ready))
            return std::nullopt;
    } else {
        state_->wake.wait(lock, ready);
    }
    if (state_->commands.empty())
        return CaptureCommand::Stop;
    CaptureCommand command = state_->commands.front();
    state_->commands.pop_front();
    return command;
}

std::optional<CaptureCommand> CommandReceiver::try_receive() {
    std::lock_guard lock(state_->mutex);
    if (state_->commands.empty())
        return state_->senders == 0 ? std::optional(CaptureCommand::Stop) : std::nullopt;
    CaptureCommand command = state_->commands.front();
    state_->commands.pop_front();
    return command;
}

std::pair<CommandSender, CommandReceiver> make_command_queue() {
    auto state = std::make_shared<command_queue_detail::State>();
    return {CommandSender(state), CommandReceiver(state)};
}

}  // namespace tarvik::capture
