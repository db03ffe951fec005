#include "desktop/recorder/live_requests.hpp"

#include "desktop/recorder/app_state.hpp"
#include "platform/log/log.hpp"

namespace tarvik::recorder {
namespace {
constexpr platform::Log log("recorder");
}  // namespace

Result<void> send_live_request(const RecorderApp& app, protocol::ClientMessage message) {
    const std::shared_ptr<AppState> app_state = app.state.lock();
    if (!app_state) {
        return fail("the recorder has shut down");
    }
    bool sent = false;
    {
        auto state = app_state->capture_state.lock();
        if (state.poisoned()) {
            return fail(std::string(kCaptureStatePoisoned));
        }
        if (auto* live = std::get_if<SlotLive>(&state->slot); live && live->session->commands) {
            sent = live->session->commands->send_request(std::move(message));
        }
    }
    if (!sent) {
        return fail(std::string(kNoLecture));
    }
    return {};
}

Result<void> request_catch_up(const RecorderApp& app, std::uint8_t window_min) {
    if (window_min != 2 && window_min != 5 && window_min != 10) {
        return fail("no " + std::to_string(window_min) + "-minute catch-up");
    }
    return send_live_request(app, protocol::client::CatchUp{window_min});
}

Result<void> request_assist(const RecorderApp& app) {
    if (auto sent = send_live_request(app, protocol::client::Assist{}); !sent) {
        return sent;
    }
    log.if_failed(platform::LogLevel::warning, "tell the pages help was asked for",
                  app.events->emit_all("assist://asked", "null"));
    return {};
}

}  // namespace tarvik::recorder
