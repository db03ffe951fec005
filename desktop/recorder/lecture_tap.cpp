#include "desktop/recorder/lecture_tap.hpp"

#include <algorithm>
#include <cstdio>

#include "desktop/recorder/recorder_status.hpp"
#include "platform/log/log.hpp"

namespace tarvik::recorder {

namespace {

constexpr platform::Log log("recorder");

std::string seconds_text(std::chrono::milliseconds span) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(span.count()) / 1000.0);
    return text;
}

}  // namespace

std::shared_ptr<LectureTap> LectureTap::create(RecorderApp app,
                                               std::shared_ptr<capture::CaptureEventSink> sink,
                                               platform::ProcessCommand command,
                                               capture::ReopenSchedule waits) {
    return std::shared_ptr<LectureTap>(
        new LectureTap(std::move(app), std::move(sink), std::move(command), std::move(waits)));
}

LectureTap::LectureTap(RecorderApp app, std::shared_ptr<capture::CaptureEventSink> sink,
                       platform::ProcessCommand command, capture::ReopenSchedule waits)
    : app_(std::move(app)), sink_(std::move(sink)), command_(std::move(command)), waits_(std::move(waits)) {}

LectureTap::~LectureTap() {
    stop();
}

Result<void> LectureTap::spawn_first(std::shared_ptr<HelperStartSlot> slot) {
    return spawn(std::move(slot), false);
}

bool LectureTap::keep() {
    auto thread = app_.start_thread("tv-tap-watch", [this] { watch(); });
    if (!thread) {
        log.warning("the computer's sound will not be restarted if its helper ends: " + thread.error());
        return false;
    }
    watcher_ = std::move(*thread);
    return true;
}

void LectureTap::stop() {
    std::unique_ptr<platform::ChildHandle> child;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        child = std::move(child_);
    }
    changed_.notify_all();
    if (child) {
        child->close_stdin();
    }
    if (watcher_.joinable() && watcher_.get_id() != std::this_thread::get_id()) {
        watcher_.join();
    }
}

Result<void> LectureTap::spawn(std::shared_ptr<HelperStartSlot> slot, bool restarted) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
    }
    const std::weak_ptr<LectureTap> self = weak_from_this();
    HelperLife life{
        [self, generation] {
            if (auto tap = self.lock()) {
                tap->helper_heard(generation);
            }
        },
        [self, generation](const std::string& exit, std::optional<HelperLife::Instant> last_samples) {
            if (auto tap = self.lock()) {
                tap->helper_ended(generation, exit, last_samples);
            }
        },
        restarted};
    auto reader = std::make_shared<SystemAudioReader>(sink_, std::move(slot), std::move(life));
    auto child = app_.processes->spawn(
        command_, [reader](platform::ProcessEvent event) { reader->on_event(std::move(event)); });
    if (!child) {
        return fail(child.error());
    }
    std::lock_guard lock(mutex_);
    if (stopping_) {
        (*child)->close_stdin();
    } else {
        child_ = std::move(*child);
    }
    return {};
}

void LectureTap::helper_heard(std::uint64_t generation) {
    std::chrono::milliseconds took{0};
    std::size_t restarts = 0;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !lost_since_) {
            return;
        }
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     *lost_since_);
        restarts = failed_restarts_ + 1;
        lost_since_.reset();
        failed_restarts_ = 0;
    }
    // The audio server may still lose what it held for the ended helper, so the time is the restart's only.
    log.warning("the computer's sound is back: its helper started again in " + seconds_text(took) + " (" +
                std::to_string(restarts) + (restarts == 1 ? " try)" : " tries)"));
    emit_capture_notice(app_, "the computer's sound is back");
}

void LectureTap::helper_ended(std::uint64_t generation, const std::string& exit,
                              std::optional<HelperLife::Instant> last_samples) {
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || stopping_) {
            return;
        }
        if (lost_since_) {
            ++failed_restarts_;
        } else {
            lost_since_ = last_samples.value_or(std::chrono::steady_clock::now());
            failed_restarts_ = 0;
            log.warning("the system-audio tap ended (exit " + exit + "); starting it again");
        }
        ended_ = true;
    }
    changed_.notify_all();
}

std::chrono::milliseconds LectureTap::next_wait() {
    if (failed_restarts_ == 0) {
        return std::chrono::milliseconds(0);
    }
    if (failed_restarts_ <= waits_.fast_waits.size()) {
        return waits_.fast_waits[failed_restarts_ - 1];
    }
    slow_wait_ = failed_restarts_ == waits_.fast_waits.size() + 1 ? waits_.slow_first
                                                                  : std::min(slow_wait_, waits_.slow_cap) * 2;
    return slow_wait_;
}

void LectureTap::watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || ended_; });
        if (stopping_) {
            return;
        }
        ended_ = false;
        const std::chrono::milliseconds wait = next_wait();
        if (changed_.wait_for(lock, wait, [this] { return stopping_; })) {
            return;
        }
        // A slot already answered: only the start waits on a first report.
        auto slot = std::make_shared<HelperStartSlot>();
        slot->keep_first_report(HelperStartSlot::Ready{});
        lock.unlock();
        Result<void> spawned = spawn(std::move(slot), true);
        lock.lock();
        if (!spawned) {
            log.warning("the system-audio tap could not be started again: " + spawned.error());
            ++failed_restarts_;
            ended_ = true;
        }
    }
}

}  // namespace tarvik::recorder
