/*
 * Starts a child with posix_spawn over four pipes: three for its standard streams and a stop pipe
 * that the child does not inherit. The returned handle keeps the write ends of stdin and the stop
 * pipe, while a detached thread takes the other parent ends and passes output to the sink. Closing
 * the handle hangs up the stop pipe, which wakes the thread's poll and starts the grace period.
 * Only that thread kills and reaps the child, so the pid cannot be reused while a kill may still
 * be sent.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/process/process_spawner_posix.hpp"

extern char** environ;

namespace tarvik::platform {
namespace {

// Large enough that a 20 ms block of 16 kHz audio (640 bytes) always arrives in one read.
constexpr std::size_t kReadChunkBytes = 16384;

std::string error_text(int error) {
    return std::strerror(error);
}

// Owns both ends until they are released; -1 marks an end that is closed or handed over, so the
// destructor closes just what is left.
class Pipe {
  public:
    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        close_read();
        close_write();
    }
    Result<void> open() {
        // Sets close-on-exec in the same call that creates the pipe. Otherwise a spawn on another
        // thread could inherit a write end in between and hold back its end of file.
        if (pipe2(fds_.data(), O_CLOEXEC) != 0) {
            return fail(error_text(errno));
        }
        return {};
    }
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    int release_read() { return std::exchange(fds_[0], -1); }
    int release_write() { return std::exchange(fds_[1], -1); }
    void close_read() {
        if (fds_[0] >= 0) {
            ::close(std::exchange(fds_[0], -1));
        }
    }
    void close_write() {
        if (fds_[1] >= 0) {
            ::close(std::exchange(fds_[1], -1));
        }
    }

  private:
    std::array<int, 2> fds_{-1, -1};
};

// Closing stdin also closes the write end of the stop pipe, which tells the watcher to start the stop grace.
class PosixChild final : public ChildHandle {
  public:
    PosixChild(int pid, int stdin_fd, int stop_fd) : pid_(pid), stdin_fd_(stdin_fd), stop_fd_(stop_fd) {}
    PosixChild(const PosixChild&) = delete;
    PosixChild& operator=(const PosixChild&) = delete;
    ~PosixChild() override { close_stdin(); }
    // May be called repeatedly, and the destructor calls it again: each fd becomes -1 as it is
    // closed.
    void close_stdin() override {
        for (int* fd : {&stdin_fd_, &stop_fd_}) {
            if (*fd >= 0) {
                ::close(std::exchange(*fd, -1));
            }
        }
    }
    int pid() const override { return pid_; }

  private:
    int pid_;
    int stdin_fd_;
    int stop_fd_;
};

std::optional<std::int32_t> exit_code_of(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return std::nullopt;
}

// Reads both pipes until each has ended and the child has exited, then reaps it. Once the owner asks the
// child to stop (the stop pipe hangs up), a child still running after `grace` is killed. Runs on the watcher
// thread, which owns the fds.
void watch_child(int pid, int stdout_fd, int stderr_fd, int stop_fd, std::chrono::milliseconds grace,
                 const ProcessEventSink& sink) {
    // The values are the positions in fds below, so the two orders must match.
    enum { kStdout, kStderr, kStop, kExit };
    // Without a pidfd (an old kernel) the end of both pipes stands for the exit, as a helper's pipes end with
    // it.
    const int exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // poll skips entries with a negative fd and sets their revents to 0, which covers both a
    // missing pidfd and the entries dropped later.
    std::array<pollfd, 4> fds{pollfd{stdout_fd, POLLIN, 0}, pollfd{stderr_fd, POLLIN, 0},
                              pollfd{stop_fd, POLLIN, 0}, pollfd{exit_fd, POLLIN, 0}};
    std::vector<std::uint8_t> buffer(kReadChunkBytes);
    int open_pipes = 2;
    bool exited = exit_fd < 0;
    constexpr auto kNever = std::chrono::steady_clock::time_point::max();
    auto kill_at = kNever;
    auto stop_watching = [&fds](int index) { ::close(std::exchange(fds[index].fd, -1)); };
    while (open_pipes > 0 || !exited) {
        int timeout_ms = -1;
        if (kill_at != kNever) {
            // Rounds up so that poll does not wake just before the deadline and spin on zero
            // timeouts: 99.2 ms left becomes 100. A deadline already past gives 0.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(kill_at - std::chrono::steady_clock::now());
            timeout_ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        }
        const int ready = poll(fds.data(), fds.size(), timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            sink(SpawnerError{"poll: " + error_text(errno)});
            break;
        }
        // False while the deadline is kNever, so no kill precedes a stop request. Clearing it
        // afterwards sends a single kill and lets poll wait for the pipes to end.
        if (std::chrono::steady_clock::now() >= kill_at) {
            ::kill(pid, SIGKILL);  // not reaped yet, so the pid is still this child's
            kill_at = kNever;
        }
        // Nothing is written to this pipe, so the event is its hang-up, which need not set POLLIN.
        // The fd is dropped at once, or every poll would return immediately and push the deadline
        // back.
        if (fds[kStop].fd >= 0 && fds[kStop].revents != 0) {
            stop_watching(kStop);
            kill_at = std::chrono::steady_clock::now() + grace;
        }
        // Comes after the stop check, so a stop and an exit seen in the same turn leave no kill
        // pending. Open pipes still keep the loop going.
        if (fds[kExit].fd >= 0 && fds[kExit].revents != 0) {
            stop_watching(kExit);
            exited = true;
            kill_at = kNever;
        }
        for (const int i : {kStdout, kStderr}) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            // One read per pipe and turn; poll reports what remains again. A backlog of 20000
            // bytes can arrive as 16384 and then 3616.
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            // Zero means that no write end is open any more. A read error also ends the pipe,
            // after it is reported, so that the loop can finish.
            if (n <= 0) {
                if (n < 0) {
                    sink(SpawnerError{"read: " + error_text(errno)});
                }
                stop_watching(i);
                --open_pipes;
                continue;
            }
            std::vector<std::uint8_t> bytes(buffer.begin(), buffer.begin() + n);
            if (i == kStdout) {
                sink(StdoutChunk{std::move(bytes)});
            } else {
                sink(StderrChunk{std::move(bytes)});
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    int status = 0;
    // Retries when a signal interrupts the wait. Without a pidfd this is also where the thread
    // waits for the actual exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sink(Terminated{exit_code_of(status)});
}

class PosixSpawner final : public ProcessSpawner {
  public:
    Result<std::unique_ptr<ChildHandle>> spawn(const ProcessCommand& command,
                                               ProcessEventSink sink) override {
        Pipe in, out, err, stop;
        for (Pipe* pipe : {&in, &out, &err, &stop}) {
            if (auto opened = pipe->open(); !opened) {
                // The destructors close the pipes opened so far.
                return fail(opened.error());
            }
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // dup2 clears close-on-exec on the child's copies only; every other descriptor of ours stays closed.
        posix_spawn_file_actions_adddup2(&actions, in.read_end(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err.write_end(), STDERR_FILENO);

        std::vector<std::string> arg_storage;
        // By convention argv[0] is the program itself: /bin/sh with -c and a script gives three
        // strings and the closing null. The pointers refer into arg_storage, so it must not change
        // once they are taken.
        arg_storage.push_back(command.program.string());
        arg_storage.insert(arg_storage.end(), command.args.begin(), command.args.end());
        std::vector<char*> argv;
        argv.reserve(arg_storage.size() + 1);
        for (auto& arg : arg_storage) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);

        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, arg_storage.front().c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number instead of setting errno.
        if (spawned != 0) {
            return fail(command.program.string() + ": " + error_text(spawned));
        }
        // The parent must drop its copies of the child's ends: a write end left open here would
        // keep the output pipes from ending, and the watcher would not finish.
        in.close_read();
        out.close_write();
        err.close_write();
        // Released ends become -1 in the Pipe objects, so their destructors cannot close
        // descriptors that the handle and the thread now own.
        auto child = std::make_unique<PosixChild>(pid, in.release_write(), stop.release_write());
        std::thread([pid, out_fd = out.release_read(), err_fd = err.release_read(),
                     stop_fd = stop.release_read(), grace = command.stop_grace, sink = std::move(sink)] {
            watch_child(pid, out_fd, err_fd, stop_fd, grace, sink);
        }).detach();
        return child;
    }
};

}  // namespace

Result<ProcessCommand> ProcessCommand::beside_executable(const std::string& name) {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return fail("cannot find the running executable: " + error.message());
    }
    // Replaces the file name only: /opt/app/main with name "tap" gives /opt/app/tap. Whether that
    // file exists shows at spawn.
    return ProcessCommand{executable.parent_path() / name, {}};
}

std::shared_ptr<ProcessSpawner> make_posix_spawner() {
    return std::make_shared<PosixSpawner>();
}

}  // namespace tarvik::platform
