// In-memory process spawner for tests: records each command, hands the test the event sink of each child so
// it can play the child's output and exit, and can refuse the next spawn.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process_spawner.hpp"

namespace tarvik::platform {

class ProcessSpawnerDouble final : public ProcessSpawner {
  public:
    struct Child {
        ProcessCommand command;
        ProcessEventSink sink;  // the test plays the process through it; reset it to end the event stream
        std::shared_ptr<std::atomic<bool>> stdin_closed = std::make_shared<std::atomic<bool>>(false);
    };

    Result<std::unique_ptr<ChildHandle>> spawn(const ProcessCommand& command, ProcessEventSink sink) override;

    void refuse_next_spawn(std::string text);
    std::size_t spawn_count() const;
    // The child of the given spawn, in spawn order. Valid while the double lives.
    Child& child(std::size_t index);

  private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Child>> children_;
    std::optional<std::string> refusal_;
};

}  // namespace tarvik::platform
