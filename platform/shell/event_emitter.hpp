#pragma once
// Native events to the pages. A page receives an event as window.__tarvik_event(name, payload), the payload
// as a parsed JSON value passed as an argument (never spliced into script text).

#include <expected>
#include <string>
#include <string_view>

#include "platform/base/result/result.hpp"

namespace tarvik::shell {

class EventEmitter {
  public:
    virtual ~EventEmitter() = default;

    // `payload_json` is one JSON value as text. Any thread may call; delivery runs on the main thread, in
    // call order for calls made from one thread. Fails when no window has that label.
    virtual Result<void> emit_to(std::string_view window_label, std::string_view event,
                                 std::string_view payload_json) = 0;

    // To every window that exists when delivery runs. Any thread may call; never fails while the loop runs.
    virtual Result<void> emit_all(std::string_view event, std::string_view payload_json) = 0;
};

}  // namespace tarvik::shell
