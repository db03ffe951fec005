/*
 * Runs real shell scripts through the spawner and checks the events that come back. A recorder
 * gathers output from the watcher thread, and each test waits for Terminated before it reads, as
 * both pipes have ended by then. The scripts cover normal exit, death by signal, the stop grace
 * and a pipe that outlives the child.
 */
#include "platform/process/process_spawner.hpp"
#include "platform/process/process_spawner_posix.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarvik::platform {
namespace {

using namespace std::chrono_literals;

// Collects one process's events and lets the test wait for Terminated.
class Recorded {
  public:
    // The sink keeps a plain pointer to this object, so the object must outlive the event stream.
    ProcessEventSink sink() {
        return [this](ProcessEvent event) {
            std::lock_guard lock(mutex_);
            if (auto* out = std::get_if<StdoutChunk>(&event)) {
                stdout_.append(out->bytes.begin(), out->bytes.end());
            } else if (auto* err = std::get_if<StderrChunk>(&event)) {
                stderr_.append(err->bytes.begin(), err->bytes.end());
            } else if (auto* done = std::get_if<Terminated>(&event)) {
                ++terminated_count_;
                exit_code_ = done->exit_code;
            }
            // Notifies under the lock, so the waiter cannot return and destroy the condition
            // variable while this call still uses it.
            changed_.notify_all();
        };
    }
    bool wait_terminated() {
        std::unique_lock lock(mutex_);
        // The predicate also covers a process that ended before the wait began; the time limit
        // turns a hang into a failed test.
        return changed_.wait_for(lock, 30s, [&] { return terminated_count_ > 0; });
    }
    std::string out() {
        std::lock_guard lock(mutex_);
        return stdout_;
    }
    std::string err() {
        std::lock_guard lock(mutex_);
        return stderr_;
    }
    std::optional<std::int32_t> exit_code() {
        std::lock_guard lock(mutex_);
        return exit_code_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string stdout_, stderr_;
    int terminated_count_ = 0;
    std::optional<std::int32_t> exit_code_;
};

ProcessCommand shell(std::string script) {
    return {"/bin/sh", {"-c", std::move(script)}};
}

TEST(PosixSpawner, DeliversBothStreamsRawAndTheExitCode) {
    Recorded recorded;
    auto child = make_posix_spawner()->spawn(shell("printf 'a\\0b'; printf 'line\\r\\n' >&2; exit 3"),
                                             recorded.sink());
    ASSERT_TRUE(child.has_value()) << child.error();
    ASSERT_TRUE(recorded.wait_terminated());
    // The length is given because a plain literal would stop at the zero byte and compare just
    // "a".
    EXPECT_EQ(recorded.out(), std::string("a\0b", 3));
    EXPECT_EQ(recorded.err(), "line\r\n");
    EXPECT_EQ(recorded.exit_code(), 3);
}

TEST(PosixSpawner, ClosingStdinStopsAReaderAndASignalLeavesNoExitCode) {
    Recorded reader;
    // cat ends at end of file on stdin, and the echo after it shows that the script finished by
    // itself within the default grace of 5000 ms.
    auto cat = make_posix_spawner()->spawn(shell("cat >/dev/null; echo done"), reader.sink());
    ASSERT_TRUE(cat.has_value());
    (*cat)->close_stdin();
    ASSERT_TRUE(reader.wait_terminated());
    EXPECT_EQ(reader.out(), "done\n");
    EXPECT_EQ(reader.exit_code(), 0);

    Recorded killed;
    auto self_kill = make_posix_spawner()->spawn(shell("kill -TERM $$"), killed.sink());
    ASSERT_TRUE(self_kill.has_value());
    ASSERT_TRUE(killed.wait_terminated());
    // A death by SIGTERM has no exit code, which sets it apart from an exit with 0.
    EXPECT_EQ(killed.exit_code(), std::nullopt);
}

TEST(PosixSpawner, AChildThatOutlivesTheStopGraceIsKilled) {
    Recorded stuck;
    // exec makes sleep take over the shell's pid, so the kill hits sleep itself. As a child of the
    // shell it could survive and hold the pipes open past the 30 s wait.
    ProcessCommand command = shell("exec sleep 1000");  // takes no notice of its closed stdin
    command.stop_grace = std::chrono::milliseconds(100);
    auto child = make_posix_spawner()->spawn(command, stuck.sink());
    ASSERT_TRUE(child.has_value());
    (*child)->close_stdin();
    ASSERT_TRUE(stuck.wait_terminated());
    EXPECT_EQ(stuck.exit_code(), std::nullopt);
}

// A grandchild that keeps stderr open holds back Terminated until the pipe ends, so no output is lost.
TEST(PosixSpawner, TerminatedComesOnlyAfterBothPipesEnd) {
    Recorded recorded;
    // The shell exits at once, while its background subshell still holds the inherited stderr and
    // writes to it.
    auto child = make_posix_spawner()->spawn(shell("(read _; echo late >&2) & exit 0"), recorded.sink());
    ASSERT_TRUE(child.has_value());
    (*child)->close_stdin();
    ASSERT_TRUE(recorded.wait_terminated());
    EXPECT_EQ(recorded.err(), "late\n");
}

TEST(PosixSpawner, AMissingProgramIsAnError) {
    Recorded recorded;
    auto child = make_posix_spawner()->spawn({"/nonexistent/TarvikAudioTap", {}}, recorded.sink());
    // The failure comes back from spawn itself, before a watcher thread exists, so the sink gets
    // no event and there is nothing to wait for.
    ASSERT_FALSE(child.has_value());
    EXPECT_EQ(child.error(), "/nonexistent/TarvikAudioTap: No such file or directory");
}

TEST(ProcessCommand, BesideExecutableIsInTheExecutablesDirectory) {
    const auto command = ProcessCommand::beside_executable("TarvikAudioTap");
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->program.filename(), "TarvikAudioTap");
    // Compares with the link target of the test binary, so the check holds wherever the test is
    // built.
    EXPECT_EQ(command->program.parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace tarvik::platform
