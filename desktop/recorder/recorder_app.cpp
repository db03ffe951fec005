/*
 * Wraps the platform's thread start in a `ThreadStarter`, the form in which tests can substitute a
 * refusing one.
 */
#include "desktop/recorder/recorder_app.hpp"

#include "platform/base/thread/named_thread.hpp"

namespace tarvik::recorder {

ThreadStarter named_thread_starter() {
    return [](std::string_view name, std::function<void()> body) {
        return platform::start_named_thread(name, std::move(body));
    };
}

}  // namespace tarvik::recorder
