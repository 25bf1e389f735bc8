#pragma once

// How a relay node reaches the other nodes of its channels. Called from the node's event loops;
// an implementation is thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace tov::relay {

class Bridge {
  public:
    virtual ~Bridge() = default;
    // A loop gained its first subscriber of `channel` / lost its last one.
    virtual void join(const std::string& channel) = 0;
    virtual void leave(const std::string& channel) = 0;
    // A frame that a local connection sent: the other nodes deliver it.
    virtual void publish(const std::string& channel, std::string_view frame) = 0;
    // Channels whose frames from other nodes arrive here now.
    virtual std::size_t liveChannels() const = 0;
    virtual bool connected() const = 0;
};

} // namespace tov::relay
