#pragma once

// Bridges a relay node's channels through NATS so that the two players of a channel may sit
// on different nodes. Each channel with local subscribers is a NATS subject; a frame sent by a
// local connection is published there and what NATS brings is handed to `deliver`.

#include "relay/bridge.h"
#include "relay/server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tov::relay {

// Channel names may hold any printable character; subjects may not hold spaces, '.', '*' or
// '>'. The name is written as hex under a fixed prefix, which also keeps it reversible.
std::string subjectFor(const std::string& channel);
std::optional<std::string> channelFor(const std::string& subject);

class NatsBridge : public Bridge {
  public:
    // Runs on a NATS thread; must hand the frame to the node's own loops.
    using Deliver = std::function<void(const std::string& channel, std::string frame)>;

    // Connects at once; throws std::runtime_error when NATS cannot be reached.
    NatsBridge(const std::string& url, std::chrono::milliseconds linger, Deliver deliver,
               log::Logger log);
    ~NatsBridge() override;

    void join(const std::string& channel) override;
    void leave(const std::string& channel) override;
    void publish(const std::string& channel, std::string_view frame) override;
    std::size_t liveChannels() const override;
    bool connected() const override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tov::relay
