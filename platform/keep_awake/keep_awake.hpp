// Keeps the computer from sleeping while a lecture records.
#pragma once

#include <memory>
#include <string>

namespace tarvik::platform {

// Held for as long as the computer must stay awake; destroying it ends the hold.
class AwakeHold {
  public:
    virtual ~AwakeHold() = default;
};

class KeepAwake {
  public:
    virtual ~KeepAwake() = default;
    // Starts a hold with a reason the system may show. Never fails: where the system offers no way to hold it
    // awake, the returned hold does nothing. Any thread; may block briefly (bounded by the backend).
    virtual std::unique_ptr<AwakeHold> hold(const std::string& reason) = 0;
};

}  // namespace tarvik::platform
