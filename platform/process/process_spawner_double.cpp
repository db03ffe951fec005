/*
 * Stands in for real processes: a spawn records the command and sink, and returns a handle that
 * shares one flag with the record. A test reads that flag to see whether the owner closed stdin,
 * even after the handle is gone.
 */
#include "platform/process/process_spawner_double.hpp"

#include <utility>

namespace tarvik::platform {
namespace {

class ChildDouble final : public ChildHandle {
  public:
    explicit ChildDouble(std::shared_ptr<std::atomic<bool>> stdin_closed)
        : stdin_closed_(std::move(stdin_closed)) {}
    ~ChildDouble() override { close_stdin(); }
    ChildDouble(const ChildDouble&) = delete;
    ChildDouble& operator=(const ChildDouble&) = delete;
    void close_stdin() override { *stdin_closed_ = true; }
    int pid() const override { return 0; }

  private:
    std::shared_ptr<std::atomic<bool>> stdin_closed_;
};

}  // namespace

Result<std::unique_ptr<ChildHandle>> ProcessSpawnerDouble::spawn(const ProcessCommand& command,
                                                                 ProcessEventSink sink) {
    std::lock_guard lock(mutex_);
    if (refusal_) {
        // Takes the refusal out as it is used, so the following spawn succeeds. A refused spawn
        // adds no child and is not counted.
        return fail(*std::exchange(refusal_, std::nullopt));
    }
    auto child = std::make_unique<Child>(Child{command, std::move(sink)});
    auto handle = std::make_unique<ChildDouble>(child->stdin_closed);
    children_.push_back(std::move(child));
    return handle;
}

void ProcessSpawnerDouble::refuse_next_spawn(std::string text) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(text);
}

std::size_t ProcessSpawnerDouble::spawn_count() const {
    std::lock_guard lock(mutex_);
    return children_.size();
}

ProcessSpawnerDouble::Child& ProcessSpawnerDouble::child(std::size_t index) {
    std::lock_guard lock(mutex_);
    // The list holds pointers, so this reference survives later spawns; an index out of range
    // throws.
    return *children_.at(index);
}

}  // namespace tarvik::platform
