#pragma once
// Which plug-in commands the pages may call, and which URLs the link opener may open for them.

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result/result.hpp"

namespace tarvik::context {

struct CommandGrant {
    bool local_origin_only = true;  // pages served from the program's own asset origin
    std::vector<std::string> window_labels;
    bool url_scoped = false;  // the URL must also fall inside the opener scope
};

// Immutable after construction; any thread.
class CommandAllowList {
  public:
    // The program's list: 101 shell and plug-in commands, each granted to the `main`, `mascot` and `freeze`
    // windows of local origin.
    static CommandAllowList resolved();

    // Whether a page may call `command` ("<plug-in>.<command>"). `url` is the URL argument of a scoped
    // command, checked against the link opener's scope (ignored for the others). The error is the text the
    // page's call rejects with.
    Result<void> check(std::string_view command, std::string_view window_label, bool local_origin,
                       std::string_view url) const;
    [[nodiscard]] bool is_url_scoped(std::string_view command) const;
    [[nodiscard]] size_t size() const { return grants_.size(); }

  private:
    std::map<std::string, std::vector<CommandGrant>, std::less<>> grants_;
};

}  // namespace tarvik::context
