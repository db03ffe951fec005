#pragma once
// Arguments of the shell's own page commands:
//   "event.listen"   {event, id}               the window starts receiving `event` (null once it does)
//   "event.unlisten" {event, id}               it stops, for that listener id
//   "event.emit"     {event, payload}          to every window that listens
//   "event.emit_to"  {target, event, payload}  to the window labelled `target`, if it listens
//   "window.is_visible" {}                     whether the calling window is shown
//   "window.start_dragging" {}                 the window manager moves the calling window with the pointer,
//                                              from the button held on its page (null)
//   "window.toggle_maximize" {}                maximizes the calling window, or restores it when it is (null)
//   "app.version"    {}                        the program's version text
// Pure; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/result/result.hpp"

namespace tarvik::shell {

struct ListenArgs {
    std::string event;
    std::uint64_t id = 0;
};
Result<ListenArgs> read_listen_args(std::string_view args_json);

struct EmitArgs {
    std::optional<std::string> target;  // only for "event.emit_to"
    std::string event;
    std::string payload_json;  // "null" when absent
};
Result<EmitArgs> read_emit_args(std::string_view args_json, bool with_target);

// Which events each window's page listens to, by listener id. A page that navigates starts with none.
// One thread (the main thread) at a time.
class EventListeners {
  public:
    void listen(const std::string& window_label, const ListenArgs& listener);
    void unlisten(const std::string& window_label, const ListenArgs& listener);
    void forget(const std::string& window_label);
    [[nodiscard]] bool listens(const std::string& window_label, const std::string& event) const;

  private:
    std::map<std::string, std::set<std::pair<std::string, std::uint64_t>>, std::less<>> by_window_;
};

}  // namespace tarvik::shell
