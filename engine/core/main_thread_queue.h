#pragma once

#include <functional>

namespace tov {

// Worker threads hand results back through this; the engine runs each posted task on the
// game's one thread, between other events, in the order posted.
class MainThreadQueue {
  public:
    virtual ~MainThreadQueue() = default;
    // Safe to call from any thread.
    virtual void post(std::function<void()> task) = 0;
};

} // namespace tov
