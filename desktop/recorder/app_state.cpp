#include "desktop/recorder/app_state.hpp"

namespace tarvik::recorder {

void AppState::lecture_opened() {
    std::lock_guard lock(open_mutex_);
    ++open_lectures_;
}

void AppState::lecture_over() {
    {
        std::lock_guard lock(open_mutex_);
        if (open_lectures_ > 0) {
            --open_lectures_;
        }
    }
    open_changed_.notify_all();
}

bool AppState::any_lecture_open() {
    std::lock_guard lock(open_mutex_);
    return open_lectures_ > 0;
}

bool AppState::wait_until_no_lecture(std::chrono::milliseconds bound) {
    std::unique_lock lock(open_mutex_);
    return open_changed_.wait_for(lock, bound, [this] { return open_lectures_ == 0; });
}

}  // namespace tarvik::recorder
